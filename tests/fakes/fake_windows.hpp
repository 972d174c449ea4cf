// In-memory windows that record what was asked of them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/facilities/window.hpp"

namespace vt::fakes {

// Keeps windows in memory: the facility owns each one under its label, and the calls made on a
// window end up in public fields that a test reads or sets directly. Show, hide, minimize,
// unminimize and focus requests also go into one ordered list, so a test can check their sequence
// as well as the final state. Events travel the other way, when a test fires one and the handlers
// registered on the window run in turn.
class FakeWindow : public shell::Window {
 public:
  explicit FakeWindow(shell::WindowOptions o) : options(std::move(o)), visible(options.visible) {}

  shell::WindowOptions options;
  bool visible;
  bool focused = false;
  bool minimized = false;
  // Fails the four state queries only; show(), hide() and the other changes still succeed and are
  // recorded.
  bool fail_queries = false;
  bool fail_badge = false;
  std::vector<std::string> calls;  // "minimize", "unminimize", "show", "hide", "focus" in order
  std::vector<std::string> navigations;  // hrefs
  std::optional<std::uint32_t> badge;
  // Reads options, so it must stay declared after it: members are initialised in declaration
  // order.
  std::pair<int, int> size{options.width, options.height};

  std::string_view label() const override { return options.label; }
  std::expected<void, std::string> show() override {
    calls.push_back("show");
    visible = true;
    return {};
  }
  std::expected<void, std::string> hide() override {
    calls.push_back("hide");
    // Only visible changes: focused and minimized keep their values, so a hidden window can still
    // report focus.
    visible = false;
    return {};
  }
  std::expected<void, std::string> minimize() override {
    calls.push_back("minimize");
    minimized = true;
    return {};
  }
  std::expected<void, std::string> unminimize() override {
    calls.push_back("unminimize");
    minimized = false;
    return {};
  }
  std::expected<void, std::string> set_focus() override {
    calls.push_back("focus");
    focused = true;
    return {};
  }
  std::expected<bool, std::string> is_focused() const override {
    if (fail_queries) return std::unexpected(std::string("no answer"));
    return focused;
  }
  std::expected<bool, std::string> is_visible() const override {
    if (fail_queries) return std::unexpected(std::string("no answer"));
    return visible;
  }
  std::expected<std::string, std::string> title() const override {
    if (fail_queries) return std::unexpected(std::string("no answer"));
    return options.title;
  }
  std::expected<std::pair<int, int>, std::string> inner_size() const override {
    if (fail_queries) return std::unexpected(std::string("no answer"));
    return size;
  }
  std::expected<void, std::string> navigate(const url::Url& url) override {
    navigations.emplace_back(url.href());
    return {};
  }
  std::expected<void, std::string> set_badge(std::optional<std::uint32_t> count) override {
    // A failed call leaves the previous badge in place; a successful one with no count clears it.
    if (fail_badge) return std::unexpected(std::string("no launcher entry"));
    badge = count;
    return {};
  }
  void on_event(std::function<void(shell::WindowEvent&)> handler) override {
    handlers.push_back(std::move(handler));
  }

  // Delivers an event as the desktop would; answers whether a close may go ahead.
  bool fire(shell::WindowEvent::Kind kind) {
    // One event object goes through all handlers, so a prevent_close set by the first is still
    // there after a second that ignores it, and fire() returns false. A handler must not call
    // on_event() on this window, since growing the vector would invalidate the loop.
    shell::WindowEvent e{kind};
    for (auto& h : handlers)
      h(e);
    return !e.prevent_close;
  }

  std::vector<std::function<void(shell::WindowEvent&)>> handlers;
};

class FakeWindowFacility : public shell::WindowFacility {
 public:
  std::map<std::string, std::unique_ptr<FakeWindow>, std::less<>> windows;
  std::string fail_create;  // non-empty: create() fails with this text

  std::expected<shell::Window*, std::string> create(shell::WindowOptions o) override {
    if (!fail_create.empty()) return std::unexpected(fail_create);
    auto w = std::make_unique<FakeWindow>(std::move(o));
    // Taken before the move; the window stays at the same heap address while the map owns it.
    auto* raw = w.get();
    windows[std::string(raw->label())] = std::move(w);
    return raw;
  }
  shell::Window* get(std::string_view label) override { return find(label); }
  FakeWindow* find(std::string_view label) {
    auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second.get();
  }
};

}  // namespace vt::fakes
