/*
 * Builds the program's two grants and the list of permissions they are resolved against. The
 * grants and the list both draw on desktop_commands, so a command added to that table is granted
 * to local and service pages alike. build_permission_tables brings the two together and passes on
 * the error of resolve_grants.
 */
#include "src/grants/program_grants.hpp"

#include "src/commands/command_table.hpp"
#include "src/navigation/operator_area.hpp"

namespace vt {
namespace {

constexpr std::string_view main_window = "main";

std::vector<std::string> desktop_allow_permissions() {
  std::vector<std::string> out;
  for (std::string_view command : desktop_commands)
    out.push_back(shell::allow_permission_id(command));
  return out;
}

}  // namespace

std::vector<Grant> program_grants(const url::Url& service) {
  Grant local{"local-pages", {std::string(main_window)}, {}, true, {}, {}};
  local.permissions = {std::string(shell::core_app_read), std::string(shell::core_window_read)};
  for (std::string& id : desktop_allow_permissions())
    local.permissions.push_back(std::move(id));

  // host() carries a port that is not the scheme's default.
  const std::string origin = std::string(service.scheme()) + "://" + std::string(service.host());
  // Unlike the local grant, this one names none of the shell's core read permissions and is tied
  // to URL patterns.
  Grant remote{"service-pages", {std::string(main_window)}, {}, false, {}, {}};
  for (const std::string& path : operator_path_patterns())
    remote.remote_urls.push_back(origin + path);
  remote.permissions = desktop_allow_permissions();
  return {std::move(local), std::move(remote)};
}

std::vector<Permission> desktop_permissions() {
  return shell::command_permissions(desktop_commands);
}

std::vector<Permission> known_permissions() {
  std::vector<Permission> out = desktop_permissions();
  // The core permissions belong in the list because the local grant names core_app_read and
  // core_window_read.
  for (Permission& p : shell::core_permissions())
    out.push_back(std::move(p));
  return out;
}

std::expected<PermissionTables, std::string> build_permission_tables(const url::Url& service) {
  return shell::resolve_grants(program_grants(service), known_permissions());
}

}  // namespace vt
