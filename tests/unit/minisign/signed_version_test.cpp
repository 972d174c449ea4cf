// The release version a trusted comment vouches for, and its comparison with the announced one.
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "minisign/minisign.hpp"

namespace vt::minisign {
namespace {

// Checks how signed_version picks a version out of a trusted comment and how check_signed_version
// compares it with the announced one. No keys or files are involved: with_comment wraps a comment
// in an otherwise zeroed Signature, and the result is either acceptance or an exact error text.
// The two expected texts are kRequireText, for a version that is required but absent, and
// mismatch(), for one that is present but different.
const std::string kRequireText =
    "The update signature does not specify the version it was signed for, which "
    "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
    "`requireSignedVersion`.";

// Both versions go in as written, including a leading "v" or an empty text, because the message
// quotes the originals and not the forms used for comparing.
std::string mismatch(std::string_view signed_text, std::string_view announced) {
  return "The update was signed for version " + std::string(signed_text) +
         " but the update endpoint announced version " + std::string(announced) +
         ". The endpoint response may have been tampered with to force installing a different "
         "release.";
}

// The key id and signatures stay zero, yet the accepted rows below pass: check_signed_version does
// not verify the signature, so the comment must have been verified before its answer means
// anything.
Signature with_comment(std::string comment) {
  Signature sig{};
  sig.trusted_comment = std::move(comment);
  return sig;
}

TEST(MinisignSignedVersion, FindsTheFirstFieldThatStartsWithVersion) {
  struct Case {
    std::string_view comment;
    // Separates a tag with an empty value, as in "a\tversion:", from no tag at all, which is
    // nullopt. check_signed_version treats the two differently.
    std::optional<std::string> version;
  };
  // The comment is split at tabs and the first field that begins with exactly "version:" wins. In
  // "versions:0.1.0\tversion:0.3.0" the first field has an "s" where the colon should be, so the
  // second one gives 0.3.0.
  const Case cases[] = {
      {"version:0.2.0", "0.2.0"},
      {"timestamp:1700000000\tversion:0.2.0\tfile:vantiro-ops_0.2.0_amd64.deb", "0.2.0"},
      {"timestamp:1700000000\tfile:a.deb\tversion:v1.0.0-rc.1+b.7", "v1.0.0-rc.1+b.7"},
      {"\tversion:1.0.0", "1.0.0"},
      {"version:0.2.0\tversion:0.3.0", "0.2.0"},
      {"versions:0.1.0\tversion:0.3.0", "0.3.0"},  // only "version:" itself starts a tag
      {"a\tversion:", ""},
      {"version:a:b c", "a:b c"},       // everything after the first colon, as written
      {"version:0.2.0 \tx", "0.2.0 "},  // fields end at tabs only
      // Not at a field start.
      {"timestamp:1700000000 version:0.2.0", std::nullopt},
      {"file:a.deb\tnote version:0.2.0", std::nullopt},
      {" version:0.2.0", std::nullopt},
      {"Version:0.2.0", std::nullopt},
      {"version=0.2.0\tversion 0.2.0", std::nullopt},
      {"timestamp:1700000000", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comment);
    EXPECT_EQ(signed_version(c.comment), c.version);
  }
}

TEST(MinisignCheckSignedVersion, MismatchTextIsExact) {
  // The version is not required here, but one that is present is still compared. The text is
  // spelled out below, so it is checked without the help of mismatch().
  const auto ok = check_signed_version(with_comment("timestamp:1\tversion:0.2.0"), "0.2.1", false);
  ASSERT_FALSE(ok);
  EXPECT_EQ(ok.error(),
            "The update was signed for version 0.2.0 but the update endpoint announced version "
            "0.2.1. The endpoint response may have been tampered with to force installing a "
            "different release.");
}

TEST(MinisignCheckSignedVersion, ComparesOrRequiresTheSignedVersion) {
  struct Case {
    std::string_view comment;
    std::string_view announced;
    bool require;
    std::string error;  // empty: accepted
  };
  // Leading lower-case "v"s are dropped from both sides and the rest must be equal as text:
  // "vv0.2.0" and "v0.2.0" both become "0.2.0", while "V0.2.0" keeps its capital and differs. An
  // empty "version:" counts as present, so it gives a mismatch even when no version is required. A
  // version after a space, as in "note version:0.2.0", counts as absent, so announcing 0.9.9
  // passes unless a version is required.
  const Case cases[] = {
      // Equal.
      {"version:0.2.0", "0.2.0", true, ""},
      {"t:1\tversion:0.2.0\tf:x", "0.2.0", false, ""},
      {"version:v0.2.0", "0.2.0", true, ""},
      {"version:0.2.0", "v0.2.0", true, ""},
      {"version:vv0.2.0", "v0.2.0", true, ""},
      {"version:1.0.0-rc.1+build.7", "v1.0.0-rc.1+build.7", true, ""},
      {"version:2024.06", "v2024.06", true, ""},  // not semantic: equal texts after the "v"s
      // Different; the texts are quoted as written. A version present is compared whether
      // or not it is required.
      {"version:0.2.0", "0.2.1", false, mismatch("0.2.0", "0.2.1")},
      {"version:0.2.0", "0.2.1", true, mismatch("0.2.0", "0.2.1")},
      {"version:v0.2.0", "v0.2.1", false, mismatch("v0.2.0", "v0.2.1")},
      {"version:0.2.0", "0.2.0+build.1", false, mismatch("0.2.0", "0.2.0+build.1")},
      {"version:1.0.0+build.1", "1.0.0+build.2", false, mismatch("1.0.0+build.1", "1.0.0+build.2")},
      {"version:0.2.0-rc.1", "0.2.0", false, mismatch("0.2.0-rc.1", "0.2.0")},
      {"version:0.2.0", "V0.2.0", false, mismatch("0.2.0", "V0.2.0")},
      {"version:0.2.0", "0.2", false, mismatch("0.2.0", "0.2")},
      {"version:2024.06", "2024.6", false, mismatch("2024.06", "2024.6")},
      {"version:", "0.2.0", false, mismatch("", "0.2.0")},
      {"version:0.2.0", "", false, mismatch("0.2.0", "")},
      {"version:0.3.0\tversion:0.2.0", "0.2.0", false, mismatch("0.3.0", "0.2.0")},
      // Absent.
      {"timestamp:1700000000", "0.2.0", false, ""},
      {"timestamp:1700000000", "0.2.0", true, kRequireText},
      {"", "0.2.0", true, kRequireText},
      {"note version:0.2.0", "0.9.9", false, ""},
      {"note version:0.2.0", "0.2.0", true, kRequireText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.comment << "\" announced \"" << c.announced
                                      << "\" require " << c.require);
    const auto ok =
        check_signed_version(with_comment(std::string(c.comment)), c.announced, c.require);
    if (c.error.empty()) {
      EXPECT_TRUE(ok) << ok.error();
    } else {
      ASSERT_FALSE(ok);
      EXPECT_EQ(ok.error(), c.error);
    }
  }
}

}  // namespace
}  // namespace vt::minisign
