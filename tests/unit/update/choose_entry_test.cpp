/*
 * Checks how an update is picked from a manifest and whether it counts as one. platform_keys turns
 * system, architecture and package kind into keys, most specific first; choose_entry tries such
 * keys in order against the manifest's platforms, or reads the top-level url and signature when
 * the manifest has no platforms at all. is_update then compares the announced version with the
 * current one. The functions work on values passed in, so each test builds its own manifest.
 */
#include <gtest/gtest.h>

#include "update/manifest.hpp"

namespace vt::update {
namespace {

using Keys = std::vector<std::string>;

TEST(PlatformKeys, MostSpecificFirstAndOnlyTheBaseForUnknownKinds) {
  struct Case {
    std::string_view os, arch, kind;
    Keys keys;
  };
  // A known kind puts its suffixed key before the bare one. "unknown" and an empty kind give the
  // bare key alone, so no key such as "linux-x86_64-" is ever tried.
  const Case cases[] = {
      {"linux", "x86_64", "deb", {"linux-x86_64-deb", "linux-x86_64"}},
      {"windows", "x86_64", "nsis", {"windows-x86_64-nsis", "windows-x86_64"}},
      {"windows", "aarch64", "msi", {"windows-aarch64-msi", "windows-aarch64"}},
      {"linux", "x86_64", "unknown", {"linux-x86_64"}},
      {"linux", "x86_64", "", {"linux-x86_64"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(platform_keys(c.os, c.arch, c.kind), c.keys);
  }
}

// Fills the top-level url and signature as well, so a test would notice if they were used despite
// the platforms. choose_entry drops both leading letters of "vv1.4.0" and reports 1.4.0.
Manifest with_platforms(std::vector<std::pair<std::string, PlatformEntry>> platforms) {
  return Manifest{.version = "vv1.4.0",
                  .notes = "n",
                  .pub_date = "2024-03-01T12:00:00Z",
                  .platforms = std::move(platforms),
                  .url = "https://top.example/",
                  .signature = "TOP"};
}

TEST(ChooseEntry, TakesTheFirstKeyTheManifestListsIgnoringTopLevel) {
  // The manifest lists the bare key first, while the key list starts with the deb one. Getting the
  // deb entry shows that the order of the keys decides, not that of the manifest.
  const Manifest m = with_platforms({{"linux-x86_64", {"https://a.example/plain", "PLAIN"}},
                                     {"linux-x86_64-deb", {"https://a.example/deb", "DEB"}}});
  const Keys keys = platform_keys("linux", "x86_64", "deb");
  const auto d = choose_entry(m, keys);
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(d->version, "1.4.0");
  EXPECT_EQ(d->notes, "n");
  EXPECT_EQ(d->pub_date, "2024-03-01T12:00:00Z");
  EXPECT_EQ(d->url, "https://a.example/deb");
  EXPECT_EQ(d->signature, "DEB");

  // No rpm entry is listed, so the search moves on to the second key.
  const auto fallback = choose_entry(m, Keys{"linux-x86_64-rpm", "linux-x86_64"});
  ASSERT_TRUE(fallback) << fallback.error();
  EXPECT_EQ(fallback->url, "https://a.example/plain");
  EXPECT_EQ(fallback->signature, "PLAIN");
}

TEST(ChooseEntry, NamesEveryKeyTriedWhenNoneIsListed) {
  const Manifest m = with_platforms({{"windows-x86_64", {"https://a.example/", "S"}}});
  const auto d = choose_entry(m, platform_keys("linux", "x86_64", "deb"));
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error(),
            "None of the fallback platforms `[\"linux-x86_64-deb\", \"linux-x86_64\"]` were found "
            "in the response `platforms` object");
  // An empty platforms list is not the same as none: the top-level fields are filled here, yet
  // they are not used and the choice fails.
  const auto empty = choose_entry(with_platforms({}), Keys{"linux-x86_64"});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(),
            "None of the fallback platforms `[\"linux-x86_64\"]` were found in the response "
            "`platforms` object");
}

TEST(ChooseEntry, WithoutPlatformsUsesTopLevelFieldsUrlFirst) {
  struct Case {
    std::optional<std::string> url, signature;
    std::string_view error;  // empty: chosen
  };
  const Case cases[] = {
      {"https://top.example/", "TOP", ""},
      {std::nullopt, "TOP", "the `url` field was not set on the updater response"},
      {"https://top.example/", std::nullopt,
       "the `signature` field was not set on the updater response"},
      {std::nullopt, std::nullopt, "the `url` field was not set on the updater response"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // platforms is left unset here, so the top-level fields count. Missing notes come back as an
    // empty string, a missing date stays unset.
    const Manifest m{.version = "2.0.0", .url = c.url, .signature = c.signature};
    const auto d = choose_entry(m, Keys{"linux-x86_64"});
    if (c.error.empty()) {
      ASSERT_TRUE(d) << d.error();
      EXPECT_EQ(d->version, "2.0.0");
      EXPECT_EQ(d->notes, "");
      EXPECT_FALSE(d->pub_date);
      EXPECT_EQ(d->url, "https://top.example/");
      EXPECT_EQ(d->signature, "TOP");
    } else {
      ASSERT_FALSE(d);
      EXPECT_EQ(d.error(), c.error);
    }
  }
}

TEST(IsUpdate, FollowsSemanticVersionOrderIncludingBuildMetadata) {
  struct Case {
    std::string_view announced, current;
    bool update, update_allowing_downgrades;
  };
  // Numeric pre-release parts compare as numbers, so rc.2 is older than rc.10. Build metadata
  // counts as well, although Semantic Versioning leaves it out of precedence: 1.0.0+2 is newer
  // than 1.0.0+1, and +01 newer than +1. With downgrades allowed any difference is an update, so
  // only the row with equal versions stays false.
  const Case cases[] = {
      {"1.0.1", "1.0.0", true, true},
      {"1.0.0", "1.0.0", false, false},
      {"0.9.9", "1.0.0", false, true},
      {"1.0.0", "1.0.0-rc.1", true, true},
      {"1.0.0-rc.2", "1.0.0-rc.10", false, true},
      {"1.0.0+2", "1.0.0+1", true, true},
      {"1.0.0+1", "1.0.0", true, true},
      {"1.0.0", "1.0.0+1", false, true},
      {"1.0.0+01", "1.0.0+1", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.announced) + " over " + std::string(c.current));
    const auto announced = semver::parse(c.announced);
    const auto current = semver::parse(c.current);
    // Both must have parsed before the lines below dereference them.
    ASSERT_TRUE(announced && current);
    EXPECT_EQ(is_update(*announced, *current, false), c.update);
    EXPECT_EQ(is_update(*announced, *current, true), c.update_allowing_downgrades);
  }
}

}  // namespace
}  // namespace vt::update
