#include "shell/gtk/window_state_tracker.hpp"

#include <cstdio>
#include <vector>

#include "files/atomic_file.hpp"
#include "shell/files/window_placement.hpp"
#include "shell/gtk/display_kind.hpp"

namespace vt::shell::gtk {

namespace {
// Moves arrive in bursts while the user drags; write once the window has settled.
constexpr guint write_delay_ms = 400;

// The work areas of the monitors attached now, the primary one first.
std::vector<WorkArea> work_areas(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  std::vector<WorkArea> areas;
  if (!display) return areas;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  const auto add = [&](GdkMonitor* monitor) {
    GdkRectangle r{};
    gdk_monitor_get_workarea(monitor, &r);
    areas.push_back({r.x, r.y, r.width, r.height});
  };
  if (primary) add(primary);
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (monitor && monitor != primary) add(monitor);
  }
  return areas;
}
void restore_when_mapped(GtkWindow* window, bool maximize, bool fullscreen) {
  const guint flags = (maximize ? 1U : 0U) | (fullscreen ? 2U : 0U);
  g_signal_connect(window, "map-event",
                   G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer data) -> gboolean {
                     const auto wanted = static_cast<guint>(GPOINTER_TO_UINT(data));
                     g_signal_handlers_disconnect_by_data(widget, data);
                     if (wanted & 1U) gtk_window_maximize(GTK_WINDOW(widget));
                     if (wanted & 2U) gtk_window_fullscreen(GTK_WINDOW(widget));
                     return FALSE;
                   }),
                   GUINT_TO_POINTER(flags));
}

}  // namespace

WindowStateTracker::WindowStateTracker(std::filesystem::path file, unsigned kinds)
    : file_(std::move(file)), kinds_(kinds) {
  // A missing or corrupt file means no saved state; it is replaced at the next write.
  WindowStatesRead read = read_window_states_file(file_);
  states_ = std::move(read.states);
  if (!read.problem.empty()) {
    std::fprintf(stderr, "Vantiro Ops: window state ignored: %s\n", read.problem.c_str());
  }
}

WindowStateTracker::~WindowStateTracker() {
  if (pending_write_) g_source_remove(pending_write_);
}

WindowStateTracker::Appearance WindowStateTracker::restore(WebWindow& window, bool visible) {
  GtkWindow* w = window.gtk_window();
  std::optional<WindowStateRecord> saved;
  if (auto it = states_.find(std::string(window.label())); it != states_.end()) {
    saved = it->second;
  }
  if (saved) {
    // The file may come from another monitor setup, or be stale or crafted.
    int default_width = 0, default_height = 0;
    gtk_window_get_default_size(w, &default_width, &default_height);
    const WindowStateRecord s =
        fit_to_work_areas(*saved, work_areas(w), default_width, default_height);
    if ((kinds_ & StateFlags::size) && s.width > 0 && s.height > 0) {
      gtk_window_resize(w, s.width, s.height);
    }
    // On Wayland the compositor places the window; a position saved under X11 stays in the
    // file for the next X11 session.
    if ((kinds_ & StateFlags::position) && s.has_position &&
        !compositor_places_windows(GTK_WIDGET(w))) {
      gtk_window_move(w, s.x, s.y);
    }
    if (kinds_ & StateFlags::decorations) gtk_window_set_decorated(w, s.decorated);
    const bool maximize = (kinds_ & StateFlags::maximized) && s.maximized;
    const bool fullscreen = (kinds_ & StateFlags::fullscreen) && s.fullscreen;
    if (compositor_places_windows(GTK_WIDGET(w)) && (maximize || fullscreen)) {
      // GTK on Wayland takes the size a window has when it is maximised as the one to return
      // to: maximise once the window is shown at its normal size.
      restore_when_mapped(w, maximize, fullscreen);
    } else {
      if (maximize) gtk_window_maximize(w);
      if (fullscreen) gtk_window_fullscreen(w);
    }
  }
  const bool restore_visible = (kinds_ & StateFlags::visible) && shows_at_restore(saved);
  if (visible) return Appearance::shown;
  return restore_visible ? Appearance::presented : Appearance::hidden;
}

void WindowStateTracker::track(WebWindow& window) {
  windows_.push_back(&window);
  window.on_event([this, &window](WindowEvent& e) {
    switch (e.kind) {
      case WindowEvent::Kind::moved:
      case WindowEvent::Kind::resized:
        read(window);
        schedule_write();
        break;
      case WindowEvent::Kind::close_requested:
        read(window);
        write();
        break;
      case WindowEvent::Kind::destroyed:
        std::erase(windows_, &window);
        break;
      default:
        break;
    }
  });
}

void WindowStateTracker::read(WebWindow& window) {
  GtkWindow* w = window.gtk_window();
  if (!w) return;
  WindowStateRecord& s = states_[std::string(window.label())];
  const bool visible = gtk_widget_get_visible(GTK_WIDGET(w));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
  const GdkWindowState flags = gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
  // On Wayland GTK's own flag follows the configure that maximises the window, which would
  // save the maximised size as the normal one; GDK's state already holds it then.
  s.maximized = compositor_places_windows(GTK_WIDGET(w)) ? (flags & GDK_WINDOW_STATE_MAXIMIZED) != 0
                                                         : gtk_window_is_maximized(w) != FALSE;
  s.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  s.decorated = gtk_window_get_decorated(w);
  s.visible = visible;
  // The normal geometry only: a maximised or hidden window keeps what it had before.
  if (visible && !s.maximized && !s.fullscreen) {
    gtk_window_get_size(w, &s.width, &s.height);
    if (!compositor_places_windows(GTK_WIDGET(w))) {
      gtk_window_get_position(w, &s.x, &s.y);
      s.has_position = true;
    }
  }
}

void WindowStateTracker::schedule_write() {
  if (pending_write_) return;
  pending_write_ = g_timeout_add(
      write_delay_ms,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<WindowStateTracker*>(data);
        self->pending_write_ = 0;
        self->write();
        return G_SOURCE_REMOVE;
      },
      this);
}

void WindowStateTracker::save_all() {
  for (WebWindow* w : windows_)
    read(*w);
  write();
}

void WindowStateTracker::write() {
  if (pending_write_) {
    g_source_remove(pending_write_);
    pending_write_ = 0;
  }
  // A failed write keeps the previous file; the state is written again at the next change.
  write_file_atomically(file_, serialize_window_states(states_));
}

}  // namespace vt::shell::gtk
