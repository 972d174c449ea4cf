/*
 * Applies whichever of the two settings was passed and then brings the matching tray check mark in
 * line; an absent optional leaves its setting untouched.
 */
#include "src/commands/settings_set.hpp"

#include "src/settings/close_action.hpp"
#include "src/state/program_record.hpp"

namespace vt {

shell::CommandResult desktop_settings_set(shell::App& app,
                                          const std::optional<std::string>& close_action,
                                          std::optional<bool> autostart) {
  if (close_action && (*close_action == "tray" || *close_action == "quit")) {
    const bool quit = *close_action == "quit";
    write_close_action(app.stores(), quit);
    // Without a record in the state registry the choice is still written and only the tray mark is
    // skipped.
    if (ProgramRecord* program = app.state().get<ProgramRecord>()) {
      program->tray.show_close_action(quit);
    }
  }
  if (autostart) {
    auto changed = *autostart ? app.autostart().enable() : app.autostart().disable();
    // Returning before the tray update leaves the check mark at its old state when the switch
    // fails.
    if (!changed) return std::unexpected(std::move(changed.error()));
    if (ProgramRecord* program = app.state().get<ProgramRecord>()) {
      program->tray.show_autostart(*autostart);
    }
  }
  return Json(nullptr);
}

}  // namespace vt
