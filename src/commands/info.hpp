// desktop_info: what the page may know about the program and its desktop settings.
#pragma once

#include "shell/app.hpp"
#include "shell/command.hpp"

namespace vt {

// {"version", "platform", "arch", "channel", "closeAction", "autostart"} in this order.
// Never fails: an unanswered start-at-login query reads as off.
shell::CommandResult desktop_info(shell::App& app);

}  // namespace vt
