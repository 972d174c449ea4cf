// The named permissions the grants are made of: one allow/deny pair per desktop command, and
// the shell's read-only interface for local pages.
#pragma once

#include <array>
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

inline constexpr std::array<std::string_view, 10> desktop_commands{
    "desktop_badge",          "desktop_info",         "desktop_notify", "desktop_offline_key",
    "desktop_open_external",  "desktop_settings_set", "desktop_status", "desktop_update_check",
    "desktop_update_install", "desktop_update_state",
};

// "allow-" or "deny-" and the command name with "-" for "_": "allow-desktop-badge".
std::string allow_permission_id(std::string_view command);
std::string deny_permission_id(std::string_view command);

// Both permissions of every desktop command, allow before deny.
std::vector<Permission> desktop_permissions();

// Identifiers of the shell's read-only interface, and the interface itself: application
// name, version and identifier; the calling window's title, visibility, focus and size.
inline constexpr std::string_view core_app_read = "core:app:default";
inline constexpr std::string_view core_window_read = "core:window:default";
std::vector<Permission> core_permissions();

}  // namespace vt::shell
