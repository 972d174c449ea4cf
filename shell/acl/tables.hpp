// The resolved permission tables the command bridge consults on every call.
#pragma once

#include <expected>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "shell/acl/permissions.hpp"
#include "shell/acl/url_pattern.hpp"

namespace vt::shell {

// Pages the shell serves from its embedded assets.
struct LocalPages {};

// Where a grant applies: local pages, or remote pages whose address matches the pattern.
using GrantContext = std::variant<LocalPages, UrlPattern>;

struct GrantEntry {
  GrantContext context;
  std::vector<std::string> windows;   // label globs
  std::vector<std::string> webviews;  // label globs
};

// Command key ("desktop_status", "plugin:window|title") to the entries that grant it, in the
// order of the grants and their patterns.
using CommandTable = std::map<std::string, std::vector<GrantEntry>, std::less<>>;

struct PermissionTables {
  CommandTable allowed;
  CommandTable denied;  // same shape; an entry here wins over any allowed entry
};

// A capability: permissions given to labelled windows for local pages or for remote pages
// whose address matches one of the patterns (pattern text, see parse_url_pattern).
struct Grant {
  std::string identifier;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  bool local = false;
  std::vector<std::string> remote_urls;
  std::vector<std::string> permissions;
};

// One entry per grant context (the local one, or each pattern) and per command key of each
// granted permission. Fails on an unknown permission or an unreadable pattern.
std::expected<PermissionTables, std::string> resolve_grants(std::span<const Grant> grants,
                                                            std::span<const Permission> known);

}  // namespace vt::shell
