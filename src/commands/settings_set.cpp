#include "src/commands/settings_set.hpp"

#include "src/settings/close_action.hpp"
#include "src/state/program_record.hpp"

namespace vt {
namespace {

// Sets one check mark of the tray's menu when the tray exists; failures are dropped.
void set_check_mark(shell::App& app, shell::MenuItem* TrayHandles::*item, bool checked) {
  ProgramRecord* program = app.state().get<ProgramRecord>();
  if (!program) return;
  std::lock_guard lock(program->tray_lock);
  if (program->tray && (*program->tray).*item) ((*program->tray).*item)->set_checked(checked);
}

}  // namespace

shell::CommandResult desktop_settings_set(shell::App& app,
                                          const std::optional<std::string>& close_action,
                                          std::optional<bool> autostart) {
  if (close_action && (*close_action == "tray" || *close_action == "quit")) {
    const bool quit = *close_action == "quit";
    write_close_action(app.stores(), quit);
    set_check_mark(app, &TrayHandles::keep, !quit);
  }
  if (autostart) {
    auto changed = *autostart ? app.autostart().enable() : app.autostart().disable();
    if (!changed) return std::unexpected(std::move(changed.error()));
    set_check_mark(app, &TrayHandles::autostart, *autostart);
  }
  return Json(nullptr);
}

}  // namespace vt
