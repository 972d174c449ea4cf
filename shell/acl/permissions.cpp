/*
 * Builds the permission lists that grants refer to by identifier: an allow/deny pair for each
 * command passed in, and two allow-only entries over the shell's core command keys.
 */
#include "shell/acl/permissions.hpp"

#include <algorithm>

#include "shell/core_command_keys.hpp"

namespace vt::shell {
namespace {

// Only the identifier gets dashes; the key lists keep the command's own spelling, which
// check_command looks up. Commands differing only in "_" against "-" would share an identifier,
// and resolve_grants takes the first.
std::string permission_id(std::string_view prefix, std::string_view command) {
  std::string id = std::string(prefix) + std::string(command);
  std::ranges::replace(id, '_', '-');
  return id;
}

}  // namespace

std::string allow_permission_id(std::string_view command) {
  return permission_id("allow-", command);
}

std::string deny_permission_id(std::string_view command) {
  return permission_id("deny-", command);
}

std::vector<Permission> command_permissions(std::span<const std::string_view> commands) {
  std::vector<Permission> out;
  for (std::string_view command : commands) {
    out.push_back({allow_permission_id(command), {std::string(command)}, {}});
    out.push_back({deny_permission_id(command), {}, {std::string(command)}});
  }
  return out;
}

std::vector<Permission> core_permissions() {
  return {
      {std::string(core_app_read), {core_keys::app.begin(), core_keys::app.end()}, {}},
      {std::string(core_window_read), {core_keys::window.begin(), core_keys::window.end()}, {}},
  };
}

}  // namespace vt::shell
