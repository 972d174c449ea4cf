// Program windows on GTK: creation with saved state, lookup by label.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shell/gtk/dev_trust.hpp"
#include "shell/gtk/web_window.hpp"
#include "shell/gtk/window_services.hpp"
#include "shell/gtk/window_state_tracker.hpp"

namespace vt::shell::gtk {

class GtkWindowFacility : public WindowFacility {
 public:
  GtkWindowFacility(GtkApplication* app, WebKitWebContext* context, WindowStateTracker* tracker,
                    DevTrust* trust, const PageCallHandler* calls, WindowServices services)
      : app_(app),
        context_(context),
        tracker_(tracker),
        trust_(trust),
        calls_(calls),
        services_(std::move(services)) {}

  std::expected<Window*, std::string> create(WindowOptions options) override;
  Window* get(std::string_view label) override;

  // Windows made during start-up appear only once start-up has succeeded, so a failed
  // start shows nothing.
  void show_created_windows();
  // Called with each new window once it exists (its page already requested).
  void on_created(std::function<void(WebWindow&)> observer) { observer_ = std::move(observer); }

 private:
  bool started_ = false;
  std::function<void(WebWindow&)> observer_;
  std::vector<std::pair<WebWindow*, WindowStateTracker::Appearance>> pending_;
  GtkApplication* app_;
  WebKitWebContext* context_;
  WindowStateTracker* tracker_;
  DevTrust* trust_;
  const PageCallHandler* calls_;
  WindowServices services_;
  std::unordered_map<std::string, std::unique_ptr<WebWindow>> windows_;
};

}  // namespace vt::shell::gtk
