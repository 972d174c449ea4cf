// What the program grants: local pages and the service's operator pages, in the main window.
#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl/tables.hpp"
#include "url/url.hpp"

namespace vt::shell {

// The operator areas of the service that may call desktop commands, as pattern paths.
inline constexpr std::array<std::string_view, 6> service_page_paths{
    "/operator", "/operator?*", "/operator/*", "/en/operator", "/en/operator?*", "/en/operator/*",
};

// The local grant (the read-only shell interface and every desktop command) and the service
// grant (every desktop command) for pages on the scheme, host and port of `service`.
std::vector<Grant> program_grants(const url::Url& service);

// Every permission the grants may name: the program's own and the shell's.
std::vector<Permission> known_permissions();

// The tables for the running program; fails only on a service address no pattern can hold.
std::expected<PermissionTables, std::string> build_permission_tables(const url::Url& service);

}  // namespace vt::shell
