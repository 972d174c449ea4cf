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

// mailto:, tel: and sms: addresses: no page, only the user's mail or phone program opens them.
[[nodiscard]] bool is_mail_or_phone(const url::Url& url);

// A navigation the user started by clicking a link.
struct LinkClick {
  unsigned button = 0;             // 1: primary
  bool ctrl_or_shift = false;      // either held
  bool alt_super_or_meta = false;  // any held
  bool by_user = false;            // the user's own input clicked it, not a script
};

// A left click with Ctrl or Shift held (and neither Alt nor Super) on a link to a browser,
// mail or phone address asks for a new window, like target="_blank"; the program opens none,
// and the click must not turn into an ordinary navigation of the window either.
[[nodiscard]] bool asks_for_new_window(const LinkClick& click, const url::Url& url);

enum class NavigationStep {
  refuse,
  allow,
  hand_out,     // refused here; the address goes to the system opener
  at_response,  // http(s): decided once the main frame's main resource answers
  // A mail or phone address no user clicked: the engine goes on, and only a failed load of
  // the main frame (which the window sees, unlike a frame's) hands the address out.
  main_frame_only,
};

// The engine's navigation decision does not say which frame navigates, yet the policy
// governs the main frame only. Schemes other than http(s) are decided here for any frame
// (refused schemes stay refused inside iframes too), except mail and phone addresses that no
// user's click asked for: a frame must not reach the user's mail or phone program by script.
// http(s) addresses wait for the response or the failed load, where the frame is known.
// `url` is nullopt when it does not parse; `click` is set for link clicks.
[[nodiscard]] NavigationStep decide_navigation(const std::optional<url::Url>& url,
                                               const std::optional<LinkClick>& click,
                                               const NavigationHandler& decide);

// The local asset origin (the offline page) is entered by the program's own loads
// (`program_load`: the offline fallback, a notification target), by the local page reloading
// itself (`committed` is where the window is now), and by the service's own pages (`committed`
// on `service`'s origin) sending the window to the local asset host; never from another
// origin's page. The engine's decision does not say which frame navigates: a frame's load of
// the local origin is refused where the frame is known, at its response. The page itself
// follows "to" only to the service's origin.
[[nodiscard]] bool may_enter_local_origin(const url::Url& target,
                                          const std::optional<url::Url>& program_load,
                                          const std::optional<url::Url>& committed,
                                          const url::Url& service);

// The decision on an http(s) address that reached the main frame (its response, or a
// certificate failure); every other address was decided before it started, and is let be.
[[nodiscard]] NavigationDecision main_frame_decision(const std::optional<url::Url>& url,
                                                     const NavigationHandler& decide);

enum class FailedLoad {
  settled,       // nothing to show: stopped on purpose, or the address left the window
  engine_page,   // the engine shows its own error page
  offline_page,  // the window shows the offline page, which returns to the address
  hand_out,      // nothing to show: the address goes to the system opener
};

enum class LoadFailure {
  cancelled,   // stopped on purpose: a newer navigation, or stopped before its request left
  refused,     // by a policy decision, or the engine cannot show the address
  no_network,  // for want of the network
  other,
};

// Whether a frame's response is one the engine would save instead of show: a type it cannot
// show, or a Content-Disposition header (nullopt: none) of a type other than "inline" (RFC
// 6266 treats unknown types as "attachment").
[[nodiscard]] bool would_save_response(bool can_show,
                                       std::optional<std::string_view> content_disposition);

// Whether the main frame's document (`committed`, nullopt before any) is one of the service's
// own pages: loaded over a web scheme from `service`'s origin. Only those save or print.
[[nodiscard]] bool is_service_document(const std::optional<url::Url>& committed,
                                       const url::Url& service);

// How a download reached the window.
enum class DownloadStart {
  main_frame_response,  // the main frame's own navigation answered with a file
  frame_response,       // a frame's navigation did
  direct,  // no response was judged first: a link with "download", a blob: or data: address
};

struct DownloadRequest {
  DownloadStart start = DownloadStart::direct;
  url::Url address;  // what would be saved
  // The response's Sec-Fetch-Site: how the one who started the navigation relates to it
  // ("none": the user or the program itself).
  std::optional<std::string_view> fetch_site;
  // The page holds (or held) a frame of another origin: a data: address names no maker.
  bool foreign_frames = false;
};

// Only the service's own pages save files, and only what they made themselves: the main
// frame's document (`committed`, nullopt before any) must be on `service`'s origin, and the
// download must come from it or a frame of the same origin. A frame of another origin (an
// advertisement, a widget) can neither make the client ask nor write, also not by sending the
// main frame to a file: a main-frame response is judged by its address and by who navigated.
// The user's "save image" entry is judged as the page's own download of the image.
[[nodiscard]] bool may_download(const std::optional<url::Url>& committed, const url::Url& service,
                                const DownloadRequest& request);

// A failed main-frame load of `url` (nullopt when it does not parse). A mail or phone
// address that was not cancelled is decided here, and handed out when the handler says so.
[[nodiscard]] FailedLoad after_failed_load(const std::optional<url::Url>& url, LoadFailure failure,
                                           const NavigationHandler& decide);

// Whether an address is on the program's local asset origin.
[[nodiscard]] bool is_local_page(const url::Url& url);

// Where a call of the main frame's page comes from: `committed` is the address its document
// was loaded from (recorded at commit), `current` the address the document showed when it
// made the call. A local page is one whose addresses are both on the local asset origin;
// nothing committed yet gives an empty origin.
[[nodiscard]] PageOrigin page_origin(const std::optional<url::Url>& committed,
                                     const std::optional<url::Url>& current);

}  // namespace vt::shell
