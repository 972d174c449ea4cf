/*
 * Creates labelled windows and owns them by label. Each new window also waits in a pending list
 * with the appearance its restored state calls for. Showing empties that list: in one go when
 * start-up ends, and from then on within each creation.
 */
#include "shell/gtk/window_facility.hpp"

namespace vt::shell::gtk {

std::expected<Window*, std::string> GtkWindowFacility::create(WindowOptions options) {
  if (options.label.empty()) return std::unexpected(std::string("a window needs a label"));
  if (get(options.label)) {
    return std::unexpected("a window labelled `" + options.label + "` already exists");
  }
  // Copied out now because options is moved into the window below, before either value is used.
  const std::string label = options.label;
  const bool visible = options.visible;
  auto window = std::make_unique<WebWindow>(app_, context_, std::move(options), calls_, services_);
  attach_dev_trust(window->web_view(), trust_);
  // Track first, so the saved state is read before any later handler changes the window.
  tracker_->track(*window);
  const auto appearance = tracker_->restore(*window, visible);
  WebWindow* raw = window.get();
  windows_[label] = std::move(window);
  pending_.emplace_back(raw, appearance);
  if (observer_) observer_(*raw);
  if (started_) show_created_windows();
  return raw;
}

void GtkWindowFacility::show_created_windows() {
  started_ = true;
  for (auto [window, appearance] : pending_) {
    // A window can be destroyed while it waits here; its gtk_window() is then null.
    if (window->destroyed()) continue;
    if (appearance == WindowStateTracker::Appearance::shown) {
      gtk_widget_show(GTK_WIDGET(window->gtk_window()));
    } else if (appearance == WindowStateTracker::Appearance::presented) {
      gtk_window_present(window->gtk_window());
    }
  }
  pending_.clear();
}

Window* GtkWindowFacility::get(std::string_view label) {
  auto it = windows_.find(std::string(label));
  // A destroyed window stays in the map but counts as absent, so its label can be used again.
  if (it == windows_.end() || it->second->destroyed()) return nullptr;
  return it->second.get();
}

}  // namespace vt::shell::gtk
