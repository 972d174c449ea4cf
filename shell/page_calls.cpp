/*
 * Checks a page's command against the permission tables, then passes it by key prefix to the core
 * commands or the program's handler, and itself answers refused and unhandled calls.
 */
#include "shell/page_calls.hpp"

#include "shell/acl/decision.hpp"
#include "shell/core_command_keys.hpp"
#include "shell/core_commands.hpp"

namespace vt::shell {

void route_page_call(App& app, const PermissionTables& tables, const CommandHandler& program,
                     std::string_view window_label, const PageOrigin& origin, std::string_view key,
                     const CommandArgs& args, Responder respond) {
  // Each window has exactly one web view, which carries the window's label.
  auto allowed = check_command(tables, key, window_label, window_label, origin);
  if (!allowed) return respond(std::unexpected(allowed.error()));
  // A key with the core prefix never falls through to the program, even if the core leaves it
  // unhandled. An empty program handler counts as unhandled.
  const bool handled = key.starts_with(core_keys::prefix)
                           ? dispatch_core_command(app, key, window_label, respond)
                           : (program && program(app, key, args, respond));
  if (!handled) respond(std::unexpected(not_found_text(key)));
}

}  // namespace vt::shell
