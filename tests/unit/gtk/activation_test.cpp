/*
 * Checks how an activation token is picked out of a GVariant dictionary of platform data and how
 * long it is then held. The first test builds dictionaries and reads the token from them; the
 * second follows a token through its scope, where it can be taken once.
 */
#include "shell/gtk/activation.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/handle.hpp"

namespace vt::shell::gtk {
namespace {

struct Entry {
  const char* key;
  GVariant* value;  // floating; the dictionary takes it
};

// The cwd entry gives every dictionary an unrelated key of another type, so even the row with no
// tokens is not empty. Adding a value consumes its floating reference, so the same entries must
// not be passed in twice.
GVariantPtr platform_data(const std::vector<Entry>& entries) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&b, "{sv}", "cwd", g_variant_new_bytestring("/home/x"));
  for (const Entry& e : entries)
    g_variant_builder_add(&b, "{sv}", e.key, e.value);
  // The builder returns a floating reference; sinking it makes it one that GVariantPtr can own.
  return GVariantPtr(g_variant_ref_sink(g_variant_builder_end(&b)));
}

TEST(TokenFromPlatformData, PrefersActivationTokenAndSkipsUnusableValues) {
  struct Row {
    const char* what;
    std::vector<Entry> entries;
    std::optional<std::string> token;
  };
  // An empty activation-token must not end the search: the startup id sn-3 is still found behind
  // it.
  const std::vector<Row> rows = {
      {"both: the xdg-activation token wins",
       {{"desktop-startup-id", g_variant_new_string("sn-1")},
        {"activation-token", g_variant_new_string("xdg-1")}},
       "xdg-1"},
      {"startup id only (GTK 3's own forwarding)",
       {{"desktop-startup-id", g_variant_new_string("sn-2")}},
       "sn-2"},
      {"an empty token counts as none",
       {{"activation-token", g_variant_new_string("")},
        {"desktop-startup-id", g_variant_new_string("sn-3")}},
       "sn-3"},
      {"a token of another type counts as none",
       {{"activation-token", g_variant_new_int32(7)}},
       std::nullopt},
      {"neither", {}, std::nullopt},
  };
  for (const Row& row : rows) {
    GVariantPtr data = platform_data(row.entries);
    EXPECT_EQ(token_from_platform_data(data.get()), row.token) << row.what;
  }
  EXPECT_EQ(token_from_platform_data(nullptr), std::nullopt);
  // A plain string that spells the key is still no dictionary, so it gives no token.
  GVariantPtr not_a_dict(g_variant_ref_sink(g_variant_new_string("activation-token")));
  EXPECT_EQ(token_from_platform_data(not_a_dict.get()), std::nullopt);
}

TEST(ActivationTokens, TokenLastsForItsScopeAndIsTakenOnce) {
  ActivationTokens tokens;
  {
    ActivationTokens::Scope scope(tokens, "t-1");
    EXPECT_EQ(tokens.take(), "t-1");
    EXPECT_EQ(tokens.take(), std::nullopt);  // the compositor accepts a token once
  }
  { ActivationTokens::Scope scope(tokens, "t-2"); }
  EXPECT_EQ(tokens.take(), std::nullopt);  // an unused token does not outlive its action
}

}  // namespace
}  // namespace vt::shell::gtk
