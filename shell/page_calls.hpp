// Where a page's command call goes: the permission check, then the shell's own read-only
// interface or the program's command handler.
#pragma once

#include <functional>
#include <string_view>

#include "shell/acl/tables.hpp"
#include "shell/app.hpp"
#include "shell/command.hpp"

namespace vt::shell {

// The program's handler: answers false for a key it does not serve.
using CommandHandler =
    std::function<bool(App&, std::string_view key, const CommandArgs& args, Responder respond)>;

// Denied calls get "Command <key> not allowed by ACL"; permitted keys that nothing serves
// get "Command <key> not found". Every call is answered exactly once.
void route_page_call(App& app, const PermissionTables& tables, const CommandHandler& program,
                     std::string_view window_label, const PageOrigin& origin, std::string_view key,
                     const CommandArgs& args, Responder respond);

}  // namespace vt::shell
