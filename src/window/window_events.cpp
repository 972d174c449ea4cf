#include "src/window/window_events.hpp"

#include "src/settings/close_action.hpp"
#include "src/tray/tray_menu.hpp"
#include "src/window/show_main_window.hpp"

namespace vt {

void on_main_window_close(shell::App& app, shell::Window& window, shell::WindowEvent& event) {
  if (close_action_is_quit(app.stores())) return;
  event.prevent_close = true;
  const shell::TrayIcon* tray = app.tray().get(tray_icon_id);
  ProgramRecord* program = app.state().get<ProgramRecord>();
  if ((tray && tray->has_host()) || !program) {
    window.hide();
    return;
  }
  // Hidden with no tray on the desktop, the window could only come back through a second
  // launch: keep it in the task list until a tray host can show the way back.
  window.minimize();
  program->hide_when_tray_host_appears = true;
}

void on_tray_host_change(shell::App& app, bool present) {
  ProgramRecord* program = app.state().get<ProgramRecord>();
  if (!present || !program || !std::exchange(program->hide_when_tray_host_appears, false)) return;
  if (shell::Window* main = app.windows().get(main_window_label)) main->hide();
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
          // The user took the minimised window back: it stays.
          program->hide_when_tray_host_appears = false;
          apply_focus_rule(app, *program, std::chrono::steady_clock::now());
        }
        break;
      default:
        break;
    }
  });
}

}  // namespace vt
