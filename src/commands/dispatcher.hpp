// The desktop commands the page calls, matched by name and answered once.
#pragma once

#include <string_view>

#include "shell/app.hpp"
#include "shell/command.hpp"

namespace vt {

// Runs the desktop command `name`. Answers false when `name` is none of the program's
// commands (the bridge then rejects the call with "Command <name> not found"); otherwise
// answers true and calls `respond` exactly once, now or later, on the main thread.
bool dispatch_command(shell::App& app, std::string_view name, const shell::CommandArgs& args,
                      shell::Responder respond);

}  // namespace vt
