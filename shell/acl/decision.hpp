// Whether a page may call a command: the check the command bridge makes before every call.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl/tables.hpp"
#include "shell/command.hpp"

namespace vt::shell {

// The grant entries that admit the call (at least one, pointing into `tables`), or the text
// the page's call is rejected with. An entry matches when its context takes the origin and
// the webview or the window label matches one of its globs; a matching denied entry wins.
// A remote page needs entries for both the address its document was loaded from and its
// current address; the entries returned are those of the current address.
// The tables are read-only, so concurrent checks need no lock.
std::expected<std::vector<const GrantEntry*>, std::string> check_command(
    const PermissionTables& tables, std::string_view key, std::string_view window_label,
    std::string_view webview_label, const PageOrigin& origin);

// "Command <key> not allowed by ACL": a call the tables do not admit.
std::string not_allowed_text(std::string_view key);
// "Command <key> not found": an admitted call that no handler serves.
std::string not_found_text(std::string_view key);

}  // namespace vt::shell
