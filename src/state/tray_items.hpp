// The tray menu's live items after the tray is built, and the one lock that guards them.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "shell/facilities/tray.hpp"

namespace vt {

// The four items other parts change: the status line, the two check items and the update
// entry.
struct TrayHandles {
  shell::MenuItem* status = nullptr;
  shell::MenuItem* keep = nullptr;
  shell::MenuItem* autostart = nullptr;
  shell::MenuItem* update = nullptr;
};

// "keep" is checked while closing the window keeps the program in the tray.
[[nodiscard]] constexpr bool keep_checked(bool close_action_is_quit) {
  return !close_action_is_quit;
}

// Empty until the tray is built. Every change takes the lock, changes one item when the
// tray exists (skipped otherwise) and releases the lock; an item's failure is dropped. The
// lock is held for nothing else.
class TrayItems {
 public:
  void fill(const TrayHandles& handles);
  void clear();  // back to empty: changes are skipped again
  [[nodiscard]] bool filled() const;

  void show_status(std::string_view text);
  // The "keep" mark for a close action.
  void show_close_action(bool quit);
  void show_autostart(bool on);
  // As above with the state read while the lock is held, and only when the tray exists.
  void show_autostart(const std::function<bool()>& read_state);
  // The update entry: `label`, enabled.
  void show_update_ready(std::string_view label);

 private:
  mutable std::mutex lock_;
  std::optional<TrayHandles> handles_;  // guarded by lock_
};

}  // namespace vt
