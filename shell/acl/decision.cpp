#include "shell/acl/decision.hpp"

#include <algorithm>

#include "shell/acl/label_glob.hpp"

namespace vt::shell {
namespace {

bool context_matches(const GrantContext& context, const PageOrigin& origin) {
  if (std::holds_alternative<LocalPages>(context)) return origin.local;
  // A remote page whose addresses are unknown matches no pattern.
  return !origin.local && origin.url && origin.current &&
         matches(std::get<UrlPattern>(context), *origin.current);
}

// A document loaded from outside the patterns gains nothing by moving its own address into
// them (history.pushState), and one that moves out loses access from its next call: a call
// needs both the address the document was loaded from and its current one to be admitted.
// The load address is checked as a page of its own; the current address picks the entries.
PageOrigin as_loaded(const PageOrigin& origin) {
  return {origin.local, origin.url, origin.url};
}

bool any_label_matches(const std::vector<std::string>& patterns, std::string_view label) {
  return std::ranges::any_of(patterns,
                             [label](const std::string& p) { return label_matches(p, label); });
}

bool entry_matches(const GrantEntry& entry, std::string_view window_label,
                   std::string_view webview_label, const PageOrigin& origin) {
  return context_matches(entry.context, origin) &&
         (any_label_matches(entry.webviews, webview_label) ||
          any_label_matches(entry.windows, window_label));
}

std::vector<const GrantEntry*> matching_entries(const CommandTable& table, std::string_view key,
                                                std::string_view window_label,
                                                std::string_view webview_label,
                                                const PageOrigin& origin) {
  std::vector<const GrantEntry*> out;
  auto it = table.find(key);
  if (it == table.end()) return out;
  for (const GrantEntry& entry : it->second) {
    if (entry_matches(entry, window_label, webview_label, origin)) out.push_back(&entry);
  }
  return out;
}

}  // namespace

std::expected<std::vector<const GrantEntry*>, std::string> check_command(
    const PermissionTables& tables, std::string_view key, std::string_view window_label,
    std::string_view webview_label, const PageOrigin& origin) {
  for (const PageOrigin& page : {as_loaded(origin), origin}) {
    if (!matching_entries(tables.denied, key, window_label, webview_label, page).empty()) {
      return std::unexpected(not_allowed_text(key));
    }
  }
  if (!origin.local &&
      matching_entries(tables.allowed, key, window_label, webview_label, as_loaded(origin))
          .empty()) {
    return std::unexpected(not_allowed_text(key));
  }
  auto allowed = matching_entries(tables.allowed, key, window_label, webview_label, origin);
  if (allowed.empty()) return std::unexpected(not_allowed_text(key));
  return allowed;
}

std::string not_allowed_text(std::string_view key) {
  return "Command " + std::string(key) + " not allowed by ACL";
}

std::string not_found_text(std::string_view key) {
  return "Command " + std::string(key) + " not found";
}

}  // namespace vt::shell
