// The named permissions the grants are made of: one allow/deny pair per program command, and
// the shell's read-only interface for local pages.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt::shell {

// A named rule listing command keys; it carries no scope.
struct Permission {
  std::string identifier;
  std::vector<std::string> allowed;
  std::vector<std::string> denied;
};

// "allow-" or "deny-" and the command name with "-" for "_": "allow-desktop-badge".
std::string allow_permission_id(std::string_view command);
std::string deny_permission_id(std::string_view command);

// Both permissions of every command in `commands`, allow before deny.
std::vector<Permission> command_permissions(std::span<const std::string_view> commands);

// Identifiers of the shell's read-only interface, and the interface itself: application
// name, version and identifier; the calling window's title, visibility, focus and size.
inline constexpr std::string_view core_app_read = "core:app:default";
inline constexpr std::string_view core_window_read = "core:window:default";
std::vector<Permission> core_permissions();

}  // namespace vt::shell
