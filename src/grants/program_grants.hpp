// What the program grants: local pages and the service's operator pages, in the main window.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl/tables.hpp"
#include "url/url.hpp"

namespace vt {

using shell::Grant;
using shell::Permission;
using shell::PermissionTables;

// The local grant (the read-only shell interface and every desktop command) and the service
// grant (every desktop command) for pages on the scheme, host and port of `service`.
std::vector<Grant> program_grants(const url::Url& service);

// Both permissions of every desktop command, allow before deny.
std::vector<Permission> desktop_permissions();

// Every permission the grants may name: the program's own and the shell's.
std::vector<Permission> known_permissions();

// The tables for the running program; fails only on a service address no pattern can hold.
std::expected<PermissionTables, std::string> build_permission_tables(const url::Url& service);

}  // namespace vt
