/*
 * Checks which command keys a page may call, given its window, its webview and its origin. Most
 * tests resolve the program's real grants into permission tables and ask check_command about them;
 * the later ones resolve small grants of their own to isolate a single rule, such as deny over
 * allow. A check yields either the entries that matched or the rejection text. The expected
 * command names are spelled out here and crossed with page addresses, so a grant that became too
 * wide fails as surely as one that became too narrow.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "shell/acl/decision.hpp"
#include "src/grants/program_grants.hpp"

namespace vt::shell {
namespace {

// Written out, not taken from the product's own list, so a command dropped from or added to
// that list shows here.
const std::vector<std::string_view> desktop_command_names{
    "desktop_badge",          "desktop_info",         "desktop_notify", "desktop_offline_key",
    "desktop_open_external",  "desktop_settings_set", "desktop_status", "desktop_update_check",
    "desktop_update_install", "desktop_update_state",
};

// The shell's own read-only keys. Local pages get them; a remote page does not, even in the
// operator area.
const std::vector<std::string_view> core_keys{
    "plugin:app|name",          "plugin:app|version",       "plugin:app|identifier",
    "plugin:window|title",      "plugin:window|is_visible", "plugin:window|is_focused",
    "plugin:window|inner_size",
};

// Keys no grant holds: plug-in commands, near misses of desktop commands, other shapes.
const std::vector<std::string_view> ungranted_keys{
    "plugin:notification|notify",
    "plugin:opener|open_url",
    "plugin:store|set",
    "plugin:window|set_title",
    "Desktop_info",
    "desktop_info ",
    "desktop_inf",
    "desktop_info_",
    "",
    "allow-desktop-info",
};

// A local origin carries no address: the flag alone decides, and entries for local pages match on
// it.
PageOrigin local_page() {
  return {true, std::nullopt};
}
// The address is dereferenced without a check, so pass only text that parses as a URL.
PageOrigin remote_page(std::string_view address) {
  return {false, *url::Url::parse(address)};
}

// Holds the tables built from the program's grants for one base address, and the helpers that ask
// them about one key or a whole list.
class PermissionCheck : public ::testing::Test {
 protected:
  // The host here must agree with the addresses in the tests below, since the remote patterns are
  // built from this base.
  PermissionTables tables =
      build_permission_tables(*url::Url::parse("https://www.vantiro.example/")).value();

  // Passes the window's label as the webview's label too, as for a window holding one webview of
  // the same name. Tests in which the two differ call check_command directly. Besides returning
  // the verdict it checks its form, so every use also covers the rejection text and the rule
  // below.
  bool allowed(std::string_view key, const PageOrigin& origin, std::string_view window = "main") {
    auto result = check_command(tables, key, window, window, origin);
    if (!result) {
      EXPECT_EQ(result.error(), "Command " + std::string(key) + " not allowed by ACL");
    } else {
      // An admitted call has to name at least one matching entry; an empty list would be an
      // admission without a grant.
      EXPECT_FALSE(result->empty());
    }
    return result.has_value();
  }

  // The keys of `keys` this origin may call from the main window.
  std::set<std::string_view> admitted(const std::vector<std::string_view>& keys,
                                      const PageOrigin& origin) {
    // A set, so that results compare without regard to the order in which the keys were asked.
    std::set<std::string_view> out;
    for (std::string_view key : keys) {
      if (allowed(key, origin)) out.insert(key);
    }
    return out;
  }
};

TEST_F(PermissionCheck, OperatorAreasGetTheDesktopCommandsAndNothingElse) {
  const std::set<std::string_view> desktop(desktop_command_names.begin(),
                                           desktop_command_names.end());
  // All 27 keys are tried against every address: 10 desktop commands, 7 shell keys and 10 that no
  // grant holds. Comparing the whole admitted set catches a key too many as well as one too few.
  std::vector<std::string_view> every_key = desktop_command_names;
  every_key.insert(every_key.end(), core_keys.begin(), core_keys.end());
  every_key.insert(every_key.end(), ungranted_keys.begin(), ungranted_keys.end());

  const struct {
    std::string_view address;
    bool admitted;
  } cases[] = {
      {"https://www.vantiro.example/operator", true},
      {"https://www.vantiro.example/operator?tab=1", true},
      {"https://www.vantiro.example/operator#top", true},
      {"https://www.vantiro.example/operator/", true},
      {"https://www.vantiro.example/operator/flights/42#top", true},
      {"https://www.vantiro.example/en/operator", true},
      {"https://www.vantiro.example/en/operator?tab=1", true},
      {"https://www.vantiro.example/en/operator/flights/42#top", true},
      {"https://WWW.VANTIRO.EXAMPLE:443/operator", true},
      {"https://www.vantiro.example/operatorx", false},
      {"https://www.vantiro.example/en/operatorx", false},
      {"https://www.vantiro.example/de/operator", false},
      {"https://www.vantiro.example/en", false},
      {"https://www.vantiro.example/login", false},
      {"https://www.vantiro.example/", false},
      {"https://www.vantiro.example/Operator", false},
      {"http://www.vantiro.example/operator", false},
      {"https://vantiro.example/operator", false},
      {"https://www.vantiro.example:8443/operator", false},
      {"https://evil.example/operator", false},
      {"vantiro-ops-app://app.localhost/operator", false},
  };
  for (const auto& c : cases) {
    // There is no middle ground: an address gets exactly the desktop commands or nothing. For
    // example /operator/flights/42 gets all ten, while /operatorx gets an empty set, because the
    // area ends at a slash, a query or a fragment and not at any longer word.
    EXPECT_EQ(admitted(every_key, remote_page(c.address)),
              c.admitted ? desktop : std::set<std::string_view>{})
        << c.address;
  }
}

TEST_F(PermissionCheck, LocalPagesAlsoGetTheReadOnlyShellInterface) {
  std::set<std::string_view> expected(desktop_command_names.begin(), desktop_command_names.end());
  expected.insert(core_keys.begin(), core_keys.end());
  // Starts from the 17 expected keys and adds the ungranted ones, so equality below also proves
  // that being local does not open everything.
  std::vector<std::string_view> every_key(expected.begin(), expected.end());
  every_key.insert(every_key.end(), ungranted_keys.begin(), ungranted_keys.end());
  EXPECT_EQ(admitted(every_key, local_page()), expected);
}

TEST_F(PermissionCheck, RejectionNamesTheKey) {
  // The key is granted, but to local pages only. The rejection reads the same as for a key that no
  // grant holds.
  auto result = check_command(tables, "plugin:window|title", "main", "main",
                              remote_page("https://www.vantiro.example/operator"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Command plugin:window|title not allowed by ACL");
  // A separate text, for a key that passed the check but has no handler.
  EXPECT_EQ(not_found_text("desktop_update_state"), "Command desktop_update_state not found");
}

TEST_F(PermissionCheck, OnlyTheMainWindowIsGranted) {
  // Labels are compared whole and by case, so neither Main nor main2 passes for main. Both kinds
  // of origin are tried, as they match through different entries.
  for (std::string_view window : {"other", "Main", "main2", ""}) {
    EXPECT_FALSE(allowed("desktop_status", local_page(), window)) << window;
    EXPECT_FALSE(
        allowed("desktop_status", remote_page("https://www.vantiro.example/operator"), window))
        << window;
  }
  // The webview's label plays no part when the grant names none.
  EXPECT_TRUE(check_command(tables, "desktop_status", "main", "anything", local_page()));
}

TEST_F(PermissionCheck, ARemotePageWithoutACommittedAddressGetsNothing) {
  // Not local and without an address, the origin has nothing a pattern could match, so it must be
  // refused and not treated as local.
  EXPECT_FALSE(allowed("desktop_status", PageOrigin{false, std::nullopt}));
}

TEST_F(PermissionCheck, AdmittedCallsCarryTheEntriesThatMatched) {
  auto entries = check_command(tables, "desktop_status", "main", "main",
                               remote_page("https://www.vantiro.example/operator?tab=1"));
  ASSERT_TRUE(entries);
  std::vector<std::string_view> paths;
  // std::get throws if an entry is not a URL pattern, so this also proves that the local entry did
  // not match a remote page.
  for (const GrantEntry* e : *entries)
    paths.push_back(std::get<UrlPattern>(e->context).pathname.text());
  // "/operator" and "/operator?*" both admit it; both carry the default query wildcard.
  EXPECT_EQ(paths, (std::vector<std::string_view>{"/operator", "/operator"}));
}

// The base address has a port here, to show that it is carried into each remote pattern.
TEST(PermissionTables, HoldTheLocalEntryAndTheSixPatternsPerDesktopCommand) {
  auto tables = build_permission_tables(*url::Url::parse("https://localhost:8443/"));
  ASSERT_TRUE(tables) << tables.error();
  EXPECT_TRUE(tables->denied.empty());
  // One table row per command: 10 desktop commands and 7 shell keys make 17.
  EXPECT_EQ(tables->allowed.size(), desktop_command_names.size() + core_keys.size());
  for (const auto& [key, entries] : tables->allowed) {
    const bool core = key.starts_with("plugin:");
    // A shell key has the local entry alone; a desktop command has that entry plus six URL
    // patterns, hence 7.
    ASSERT_EQ(entries.size(), core ? 1u : 7u) << key;
    // The local entry comes first, and the loop below relies on it by starting at index 1.
    EXPECT_TRUE(std::holds_alternative<LocalPages>(entries[0].context)) << key;
    for (std::size_t i = 1; i < entries.size(); ++i) {
      const auto& p = std::get<UrlPattern>(entries[i].context);
      EXPECT_EQ(p.scheme, "https");
      EXPECT_EQ(p.hostname, "localhost");
      EXPECT_EQ(p.port, "8443");
    }
    for (const GrantEntry& e : entries) {
      EXPECT_EQ(e.windows, std::vector<std::string>{"main"}) << key;
      // With no webview named, the window's label alone decides.
      EXPECT_TRUE(e.webviews.empty()) << key;
    }
  }
  const PageOrigin on_port{false, *url::Url::parse("https://localhost:8443/operator")};
  // Without a port the address means 443, the default for https, which is not 8443, so the same
  // path on the same host is refused.
  const PageOrigin off_port{false, *url::Url::parse("https://localhost/operator")};
  EXPECT_TRUE(check_command(*tables, "desktop_info", "main", "main", on_port));
  EXPECT_FALSE(check_command(*tables, "desktop_info", "main", "main", off_port));
}

// Pins the identifiers, their order and their contents. A new desktop command needs two rows here,
// allow before deny, at its place in the alphabetical order, because the rows are compared by
// index.
TEST(PermissionTables, EachDesktopCommandHasAnAllowAndADenyPermission) {
  const struct {
    std::string_view identifier, allowed, denied;
  } expected[] = {
      {"allow-desktop-badge", "desktop_badge", ""},
      {"deny-desktop-badge", "", "desktop_badge"},
      {"allow-desktop-info", "desktop_info", ""},
      {"deny-desktop-info", "", "desktop_info"},
      {"allow-desktop-notify", "desktop_notify", ""},
      {"deny-desktop-notify", "", "desktop_notify"},
      {"allow-desktop-offline-key", "desktop_offline_key", ""},
      {"deny-desktop-offline-key", "", "desktop_offline_key"},
      {"allow-desktop-open-external", "desktop_open_external", ""},
      {"deny-desktop-open-external", "", "desktop_open_external"},
      {"allow-desktop-settings-set", "desktop_settings_set", ""},
      {"deny-desktop-settings-set", "", "desktop_settings_set"},
      {"allow-desktop-status", "desktop_status", ""},
      {"deny-desktop-status", "", "desktop_status"},
      {"allow-desktop-update-check", "desktop_update_check", ""},
      {"deny-desktop-update-check", "", "desktop_update_check"},
      {"allow-desktop-update-install", "desktop_update_install", ""},
      {"deny-desktop-update-install", "", "desktop_update_install"},
      {"allow-desktop-update-state", "desktop_update_state", ""},
      {"deny-desktop-update-state", "", "desktop_update_state"},
  };
  // An empty cell in the table stands for an empty list, not for a list holding an empty name.
  const auto one_or_none = [](std::string_view command) {
    return command.empty() ? std::vector<std::string>{}
                           : std::vector<std::string>{std::string(command)};
  };
  const std::vector<Permission> permissions = desktop_permissions();
  // Has to be fatal: the loop indexes expected by the position in permissions and would run past
  // its end if there were more of them.
  ASSERT_EQ(permissions.size(), std::size(expected));
  for (std::size_t i = 0; i < permissions.size(); ++i) {
    EXPECT_EQ(permissions[i].identifier, expected[i].identifier) << i;
    EXPECT_EQ(permissions[i].allowed, one_or_none(expected[i].allowed)) << expected[i].identifier;
    EXPECT_EQ(permissions[i].denied, one_or_none(expected[i].denied)) << expected[i].identifier;
  }
}

TEST(PermissionTables, ADeniedEntryWinsOverAnAllowedOne) {
  // One local grant that both allows and denies desktop_info, and allows desktop_badge as a
  // control.
  const Grant grant{"g", {"main"},
                    {},  true,
                    {},  {"allow-desktop-info", "deny-desktop-info", "allow-desktop-badge"}};
  auto tables = resolve_grants(std::span(&grant, 1), desktop_permissions());
  ASSERT_TRUE(tables) << tables.error();
  const PageOrigin local{true, std::nullopt};
  EXPECT_EQ(check_command(*tables, "desktop_info", "main", "main", local).error(),
            "Command desktop_info not allowed by ACL");
  // The deny covers its own command only; the other permission of the same grant still works.
  EXPECT_TRUE(check_command(*tables, "desktop_badge", "main", "main", local));
  // A deny for another window does not reach this one.
  EXPECT_FALSE(check_command(*tables, "desktop_info", "other", "other", local));
}

TEST(PermissionTables, AWebviewPatternAdmitsACallFromAnotherWindow) {
  // The fields are, in order: identifier, windows, webviews, whether local pages are covered,
  // remote patterns and permissions.
  const Grant grant{"g", {"main"}, {"panel"}, true, {}, {"allow-desktop-info"}};
  auto tables = resolve_grants(std::span(&grant, 1), desktop_permissions());
  ASSERT_TRUE(tables);
  const PageOrigin local{true, std::nullopt};
  // Either label is enough: the window other is not listed, but the webview panel is. With other
  // as both labels, as in the next call, neither list matches.
  EXPECT_TRUE(check_command(*tables, "desktop_info", "other", "panel", local));
  EXPECT_FALSE(check_command(*tables, "desktop_info", "other", "other", local));
}

TEST(PermissionTables, UnknownPermissionsAndBadPatternsAreErrors) {
  const Grant unknown{"g", {"main"}, {}, true, {}, {"allow-desktop-everything"}};
  auto a = resolve_grants(std::span(&unknown, 1), desktop_permissions());
  ASSERT_FALSE(a);
  // The message begins with the grant's identifier, so a mistake can be traced to its grant.
  EXPECT_EQ(a.error(), "g: unknown permission `allow-desktop-everything`");

  // A wildcard host is refused by the pattern parser, and one bad pattern fails the whole
  // resolution instead of being dropped.
  const Grant bad{"g", {"main"}, {}, false, {"https://*.example/"}, {"allow-desktop-info"}};
  EXPECT_FALSE(resolve_grants(std::span(&bad, 1), desktop_permissions()));
}

}  // namespace
}  // namespace vt::shell
