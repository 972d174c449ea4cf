// Remembers each window's size, position and states across runs (".window-state.json").
#pragma once

#include <glib.h>

#include <filesystem>
#include <vector>

#include "shell/files/window_state_file.hpp"
#include "shell/gtk/web_window.hpp"

namespace vt::shell::gtk {

class WindowStateTracker {
 public:
  WindowStateTracker(std::filesystem::path file, unsigned kinds);
  ~WindowStateTracker();
  WindowStateTracker(const WindowStateTracker&) = delete;
  WindowStateTracker& operator=(const WindowStateTracker&) = delete;

  enum class Appearance { hidden, shown, presented };

  // Applies the saved state to a window that is not shown yet and says how it appears:
  // shown when it was asked to be visible, presented (shown and focused) when the saved
  // state wants it visible; restoring never hides a window.
  Appearance restore(WebWindow& window, bool visible);

  // Follows the window from now on: moves (saved after a short pause), close requests.
  void track(WebWindow& window);

  // Takes a fresh reading of every open window and writes the file.
  void save_all();

 private:
  void read(WebWindow& window);
  void write();
  void schedule_write();

  std::filesystem::path file_;
  unsigned kinds_;
  WindowStates states_;
  std::vector<WebWindow*> windows_;
  guint pending_write_ = 0;
};

}  // namespace vt::shell::gtk
