// Windows with a web view: what the program asks of them.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/navigation_rule.hpp"
#include "url/url.hpp"

namespace vt::shell {

struct WindowEvent {
  enum class Kind { close_requested, focused, unfocused, moved, resized, destroyed };
  Kind kind;
  bool prevent_close = false;  // set by a close_requested handler to keep the window
};

// Decides a main-frame navigation to the URL. It only answers: the window carries the
// decision out (shows the page, hands the address to the system opener, or stays).
using NavigationHandler = std::function<NavigationDecision(const url::Url&)>;

struct WindowOptions {
  std::string label;
  std::string title;
  url::Url url;
  int width = 800, height = 600;      // inner size, logical pixels
  int min_width = 0, min_height = 0;  // 0: no limit
  bool visible = true;
  std::vector<std::string> init_scripts;  // main frame only, before the page's scripts
  NavigationHandler navigation_handler;
  // When a main-frame load of an allowed page fails for want of the network, show the
  // local offline page, which returns to the failed address by itself.
  bool offline_fallback = false;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual std::string_view label() const = 0;
  // Requests; a failure is reported and callers that must ignore it do so.
  virtual std::expected<void, std::string> show() = 0;
  virtual std::expected<void, std::string> hide() = 0;
  virtual std::expected<void, std::string> minimize() = 0;
  virtual std::expected<void, std::string> unminimize() = 0;
  virtual std::expected<void, std::string> set_focus() = 0;
  [[nodiscard]] virtual std::expected<bool, std::string> is_focused() const = 0;
  [[nodiscard]] virtual std::expected<bool, std::string> is_visible() const = 0;
  [[nodiscard]] virtual std::expected<std::string, std::string> title() const = 0;
  // Width and height of the content area, in logical pixels.
  [[nodiscard]] virtual std::expected<std::pair<int, int>, std::string> inner_size() const = 0;
  virtual std::expected<void, std::string> navigate(const url::Url& url) = 0;
  // A count on the program's launcher entry; nullopt removes it.
  virtual std::expected<void, std::string> set_badge(std::optional<std::uint32_t> count) = 0;
  virtual void on_event(std::function<void(WindowEvent&)> handler) = 0;
};

class WindowFacility {
 public:
  virtual ~WindowFacility() = default;
  [[nodiscard]] virtual std::expected<Window*, std::string> create(WindowOptions options) = 0;
  [[nodiscard]] virtual Window* get(std::string_view label) = 0;  // nullptr when there is none
};

}  // namespace vt::shell
