// What a program window does with navigations, new-window requests and failed loads: the
// rules every backend applies; the backend only reads its engine's events into these terms.
#pragma once

#include <optional>
#include <string_view>

#include "shell/command.hpp"
#include "shell/facilities/window.hpp"
#include "url/url.hpp"

namespace vt::shell {

[[nodiscard]] bool is_web_scheme(const url::Url& url);

// A navigation the user started by clicking a link.
struct LinkClick {
  unsigned button = 0;             // 1: primary
  bool ctrl_or_shift = false;      // either held
  bool alt_super_or_meta = false;  // any held
};

// A left click with Ctrl or Shift held (and neither Alt nor Super) on a link to a browser,
// mail or phone address asks for a new window, like target="_blank"; the program opens none,
// and the click must not turn into an ordinary navigation of the window either.
[[nodiscard]] bool asks_for_new_window(const LinkClick& click, const url::Url& url);

enum class NavigationStep {
  refuse,
  allow,
  at_response,  // http(s): decided once the main frame's main resource answers
};

// The engine's navigation decision does not say which frame navigates, yet the policy
// governs the main frame only. Schemes other than http(s) are decided here for any frame
// (refused schemes stay refused inside iframes too); http(s) addresses wait for the response
// or the failed load, where the frame is known. `url` is nullopt when it does not parse;
// `click` is set for link clicks.
[[nodiscard]] NavigationStep decide_navigation(const std::optional<url::Url>& url,
                                               const std::optional<LinkClick>& click,
                                               const NavigationHandler& allows);

// Whether a main-frame address is one the window hands away instead of showing: an http(s)
// address the navigation handler refuses.
[[nodiscard]] bool leaves_window(const std::optional<url::Url>& url,
                                 const NavigationHandler& allows);

enum class FailedLoad {
  settled,      // nothing to show: stopped on purpose, or the address left the window
  engine_page,  // the engine shows its own error page
  offline_page  // the window shows the offline page, which returns to the address
};

// A failed main-frame load. `stopped` is a load stopped on purpose (a policy decision, a
// newer navigation); `no_network` a failure for want of the network.
[[nodiscard]] FailedLoad after_failed_load(const std::optional<url::Url>& url, bool stopped,
                                           bool no_network, const NavigationHandler& allows);

// Whether a frame's response is one the engine would save instead of show: a type it cannot
// show, or a Content-Disposition header (nullopt: none) of a type other than "inline" (RFC
// 6266 treats unknown types as "attachment"). The program has no download interface, so
// such a response is dropped, in any frame.
[[nodiscard]] bool would_save_response(bool can_show,
                                       std::optional<std::string_view> content_disposition);

// Where the main frame's committed document comes from: the local asset origin or a remote
// page, with its URL; nothing committed yet gives an empty origin.
[[nodiscard]] PageOrigin committed_origin(const std::optional<url::Url>& committed);

}  // namespace vt::shell
