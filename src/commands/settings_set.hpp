// desktop_settings_set: the close action and start at login, changed by the page.
#pragma once

#include <optional>
#include <string>

#include "shell/app.hpp"
#include "shell/command.hpp"

namespace vt {

// A close action of exactly "tray" or "quit" is stored and the tray's "keep" check mark
// follows it; any other text is ignored. Start at login is then switched as asked; its
// failure is the answer (the close action stays stored), its success moves the "autostart"
// check mark to the requested state.
shell::CommandResult desktop_settings_set(shell::App& app,
                                          const std::optional<std::string>& close_action,
                                          std::optional<bool> autostart);

}  // namespace vt
