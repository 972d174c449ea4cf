#include "src/window/window_events.hpp"

#include "src/settings/close_action.hpp"
#include "src/window/show_main_window.hpp"

namespace vt {

void on_main_window_close(shell::App& app, shell::Window& window, shell::WindowEvent& event) {
  if (close_action_is_quit(app.stores())) return;
  event.prevent_close = true;
  window.hide();
}

void apply_focus_rule(shell::App& app, ProgramRecord& program,
                      std::chrono::steady_clock::time_point now) {
  std::lock_guard lock(program.notification_lock);
  NotificationTarget& n = program.notification;
  if (n.shown_at && !n.window_was_in_front &&
      std::chrono::duration_cast<std::chrono::seconds>(now - *n.shown_at) <
          notification_focus_window) {
    std::optional<url::Url> target = std::exchange(n.target, std::nullopt);
    if (target) {
      if (shell::Window* main = app.windows().get(main_window_label)) main->navigate(*target);
    }
  }
  n.shown_at.reset();
}

void attach_main_window_events(shell::App& app, shell::Window& window) {
  window.on_event([&app, &window](shell::WindowEvent& e) {
    switch (e.kind) {
      case shell::WindowEvent::Kind::close_requested:
        on_main_window_close(app, window, e);
        break;
      case shell::WindowEvent::Kind::focused:
        if (ProgramRecord* program = app.state().get<ProgramRecord>()) {
          apply_focus_rule(app, *program, std::chrono::steady_clock::now());
        }
        break;
      default:
        break;
    }
  });
}

}  // namespace vt
