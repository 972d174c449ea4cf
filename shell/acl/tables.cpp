/*
 * Flattens grants into the allowed and denied tables that check_command searches by command key.
 * Each grant's contexts are built first, then copied under every key of its permissions, so the
 * tables keep no reference to the inputs. The first error abandons the whole result.
 */
#include "shell/acl/tables.hpp"

#include <algorithm>

namespace vt::shell {
namespace {

std::expected<std::vector<GrantContext>, std::string> contexts_of(const Grant& grant) {
  std::vector<GrantContext> out;
  if (grant.local) out.emplace_back(LocalPages{});
  for (const std::string& text : grant.remote_urls) {
    auto pattern = parse_url_pattern(text);
    if (!pattern) {
      return std::unexpected(grant.identifier + ": pattern `" + text + "`: " + pattern.error());
    }
    out.emplace_back(std::move(*pattern));
  }
  return out;
}

void add_entries(CommandTable& table, const std::vector<std::string>& keys,
                 const std::vector<GrantContext>& contexts, const Grant& grant) {
  for (const std::string& key : keys) {
    // Creates the key even when the grant has no contexts; the empty list then matches no page.
    // Later grants append to the same list. A local grant with two patterns adds three entries per
    // key.
    std::vector<GrantEntry>& entries = table[key];
    for (const GrantContext& context : contexts) {
      entries.push_back({context, grant.windows, grant.webviews});
    }
  }
}

}  // namespace

std::expected<PermissionTables, std::string> resolve_grants(std::span<const Grant> grants,
                                                            std::span<const Permission> known) {
  PermissionTables tables;
  for (const Grant& grant : grants) {
    // Parsed before the permissions are read, so a bad pattern fails even a grant that lists none.
    auto contexts = contexts_of(grant);
    if (!contexts) return std::unexpected(contexts.error());
    for (const std::string& id : grant.permissions) {
      auto permission = std::ranges::find(known, std::string_view(id), &Permission::identifier);
      if (permission == known.end()) {
        return std::unexpected(grant.identifier + ": unknown permission `" + id + "`");
      }
      add_entries(tables.allowed, permission->allowed, *contexts, grant);
      add_entries(tables.denied, permission->denied, *contexts, grant);
    }
  }
  return tables;
}

}  // namespace vt::shell
