/*
 * Searches the command table for an exact name and lets that row's runner read the arguments and
 * answer; without a match `respond` is left uncalled.
 */
#include "src/commands/dispatcher.hpp"

#include "src/commands/arguments.hpp"
#include "src/commands/command_table.hpp"

namespace vt {

bool dispatch_command(shell::App& app, std::string_view name, const shell::CommandArgs& args,
                      shell::Responder respond) {
  for (const CommandEntry& command : command_table) {
    if (command.name == name) {
      command.run(app, CommandArguments(command.name, args), respond);
      return true;
    }
  }
  return false;
}

}  // namespace vt
