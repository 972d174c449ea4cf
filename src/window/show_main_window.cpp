/*
 * Raises the window found under main_window_label, or does nothing without one.
 */
#include "src/window/show_main_window.hpp"

namespace vt {

void show_main_window(shell::App& app) {
  shell::Window* window = app.windows().get(main_window_label);
  if (!window) return;
  window->unminimize();
  window->show();
  window->set_focus();
}

}  // namespace vt
