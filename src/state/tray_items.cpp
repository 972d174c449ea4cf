/*
 * Passes changes on to the tray's menu items under one mutex and skips them while no handles are
 * stored. The handles are plain pointers, so the items must stay alive until clear() or another
 * fill() replaces them.
 */
#include "src/state/tray_items.hpp"

namespace vt {

void TrayItems::fill(const TrayHandles& handles) {
  std::lock_guard lock(lock_);
  handles_ = handles;
}

void TrayItems::clear() {
  std::lock_guard lock(lock_);
  handles_.reset();
}

bool TrayItems::filled() const {
  std::lock_guard lock(lock_);
  return handles_.has_value();
}

void TrayItems::show_status(std::string_view text) {
  std::lock_guard lock(lock_);
  if (handles_ && handles_->status) handles_->status->set_text(text);
}

void TrayItems::show_close_action(bool quit) {
  std::lock_guard lock(lock_);
  if (handles_ && handles_->keep) handles_->keep->set_checked(keep_checked(quit));
}

void TrayItems::show_autostart(bool on) {
  // Takes no lock here: the overload locks, and one thread must not lock a std::mutex twice.
  show_autostart([on] { return on; });
}

void TrayItems::show_autostart(const std::function<bool()>& read_state) {
  std::lock_guard lock(lock_);
  // read_state runs under the lock, so it must not call back into this object.
  if (handles_ && handles_->autostart) handles_->autostart->set_checked(read_state());
}

void TrayItems::show_update_ready(std::string_view label) {
  std::lock_guard lock(lock_);
  if (!handles_ || !handles_->update) return;
  handles_->update->set_text(label);
  handles_->update->set_enabled(true);
}

}  // namespace vt
