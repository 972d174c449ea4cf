// What the main window does when it is asked to close and when it gains focus.
#pragma once

#include <chrono>

#include "shell/app.hpp"
#include "src/state/program_record.hpp"

namespace vt {

// How long after a notification a focus gain still opens its address.
inline constexpr std::chrono::seconds notification_focus_window{120};

// Attaches the close and focus handling to `window` (the main window).
void attach_main_window_events(shell::App& app, shell::Window& window);

// Close requested: let it through only when the close action is "quit"; otherwise keep the
// window and hide it, or, while no tray host shows the tray icon, minimise it.
void on_main_window_close(shell::App& app, shell::Window& window, shell::WindowEvent& event);

// A tray host appeared (present) or went away: a window minimised on close for want of one
// hides now, unless it has had the focus since.
void on_tray_host_change(shell::App& app, bool present);

// Focus gained: a notification shown less than 120 whole seconds ago, while the window was
// not in front, sends the window to its address once; every focus gain uses it up.
void apply_focus_rule(shell::App& app, ProgramRecord& program,
                      std::chrono::steady_clock::time_point now);

}  // namespace vt
