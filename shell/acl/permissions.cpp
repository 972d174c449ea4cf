#include "shell/acl/permissions.hpp"

#include <algorithm>

namespace vt::shell {
namespace {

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

std::vector<Permission> desktop_permissions() {
  std::vector<Permission> out;
  for (std::string_view command : desktop_commands) {
    out.push_back({allow_permission_id(command), {std::string(command)}, {}});
    out.push_back({deny_permission_id(command), {}, {std::string(command)}});
  }
  return out;
}

std::vector<Permission> core_permissions() {
  return {
      {std::string(core_app_read),
       {"plugin:app|name", "plugin:app|version", "plugin:app|identifier"},
       {}},
      {std::string(core_window_read),
       {"plugin:window|title", "plugin:window|is_visible", "plugin:window|is_focused",
        "plugin:window|inner_size"},
       {}},
  };
}

}  // namespace vt::shell
