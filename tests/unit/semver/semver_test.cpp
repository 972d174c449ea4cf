/*
 * Exercises version parsing, printing and ordering with shared tables. Valid texts are parsed into
 * fields and printed back, invalid ones must fail with a telling reason, and ascending chains are
 * compared pair by pair. The order is a total one over all fields: build metadata and leading
 * zeros count too, so two versions compare equal only when their fields are identical. must_parse
 * links the tables to the printing and ordering tests.
 */
#include "semver/semver.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace vt::semver {
namespace {

using Ids = std::vector<std::string>;

// On a parse failure this records the error and goes on with 0.0.0, so the calling test keeps
// running and may report follow-up mismatches.
Version must_parse(std::string_view text) {
  auto v = parse(text);
  EXPECT_TRUE(v.has_value()) << text << ": " << (v ? "" : v.error());
  return v.value_or(Version{});
}

// The identifiers are expected as text, split at the dots, which is how one with more digits than
// 64 bits can hold survives parsing.
struct ValidCase {
  std::string_view text;
  std::uint64_t major, minor, patch;
  Ids pre, build;
};

// Also used for the round trip through to_string, so an entry must be written exactly as it would
// be printed. The first hyphen after the three numbers opens the pre-release and later ones belong
// to identifiers: "1.0.0--" has the single identifier "-". After a plus sign a hyphen is part of
// the build, as in "1.0.0-a+b-c" with pre-release "a" and build "b-c".
const ValidCase kValid[] = {
    {"0.0.0", 0, 0, 0, {}, {}},
    {"1.2.3", 1, 2, 3, {}, {}},
    {"10.20.30", 10, 20, 30, {}, {}},
    {"18446744073709551615.0.0", 18446744073709551615u, 0, 0, {}, {}},
    {"0.0.18446744073709551615", 0, 0, 18446744073709551615u, {}, {}},
    {"1.0.0-alpha", 1, 0, 0, {"alpha"}, {}},
    {"1.0.0-alpha.1", 1, 0, 0, {"alpha", "1"}, {}},
    {"1.0.0-0.3.7", 1, 0, 0, {"0", "3", "7"}, {}},
    {"1.0.0-x.7.z.92", 1, 0, 0, {"x", "7", "z", "92"}, {}},
    {"1.0.0-x-y-z.--", 1, 0, 0, {"x-y-z", "--"}, {}},
    {"1.0.0--", 1, 0, 0, {"-"}, {}},
    {"1.0.0-0A", 1, 0, 0, {"0A"}, {}},  // leading zero allowed: not purely numeric
    {"1.0.0-01a.-01", 1, 0, 0, {"01a", "-01"}, {}},
    {"1.0.0-99999999999999999999999", 1, 0, 0, {"99999999999999999999999"}, {}},
    {"1.0.0+001", 1, 0, 0, {}, {"001"}},  // build numbers may have leading zeros
    {"1.0.0+20130313144700", 1, 0, 0, {}, {"20130313144700"}},
    {"1.0.0-beta+exp.sha.5114f85", 1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}},
    {"1.0.0+21AF26D3----117B344092BD", 1, 0, 0, {}, {"21AF26D3----117B344092BD"}},
    {"1.0.0-a+b-c", 1, 0, 0, {"a"}, {"b-c"}},
    {"1.0.0-rc.1+build.1-x", 1, 0, 0, {"rc", "1"}, {"build", "1-x"}},
};

TEST(SemverParse, AcceptsValidVersions) {
  for (const auto& c : kValid) {
    SCOPED_TRACE(c.text);
    const auto v = parse(c.text);
    ASSERT_TRUE(v.has_value()) << v.error();
    EXPECT_EQ(v->major, c.major);
    EXPECT_EQ(v->minor, c.minor);
    EXPECT_EQ(v->patch, c.patch);
    EXPECT_EQ(v->pre, c.pre);
    EXPECT_EQ(v->build, c.build);
  }
}

struct InvalidCase {
  std::string_view text;
  std::string_view reason;  // a piece of the error text naming what is wrong
};

// The three numbers end at the first hyphen or plus sign, so "-1.0.0" has nothing before it and
// "1.-1.0" only "1."; both fail for their shape, not for a negative number. A second plus sign
// falls inside the build and is an invalid character there. The last entry gives its length
// because a plain literal would end at the zero byte and read as the valid "1.0.0".
const InvalidCase kInvalid[] = {
    {"", "major.minor.patch"},
    {"1", "major.minor.patch"},
    {"1.0", "major.minor.patch"},
    {"1.0.0.0", "major.minor.patch"},
    {"1..0", "minor"},
    {".1.0", "major"},
    {"1.0.", "patch"},
    {"01.0.0", "leading zero"},
    {"1.00.0", "leading zero"},
    {"1.0.01", "leading zero"},
    {"v1.0.0", "major"},
    {"a.b.c", "not a number"},
    {"-1.0.0", "major.minor.patch"},
    {"1.-1.0", "major.minor.patch"},
    {"+1.0.0", "major.minor.patch"},
    {"18446744073709551616.0.0", "64 bits"},  // 2^64
    {"0.18446744073709551616.0", "64 bits"},
    {"0.0.99999999999999999999", "64 bits"},
    {"1.0.0-", "empty pre-release"},
    {"1.0.0+", "empty build"},
    {"1.0.0-+b", "empty pre-release"},
    {"1.0.0-a+", "empty build"},
    {"1.0.0-a..b", "empty pre-release"},
    {"1.0.0-a.", "empty pre-release"},
    {"1.0.0-.a", "empty pre-release"},
    {"1.0.0+a..b", "empty build"},
    {"1.0.0+a.", "empty build"},
    {"1.0.0-01", "leading zero"},
    {"1.0.0-alpha.00", "leading zero"},
    {"1.0.0-a_b", "invalid character"},
    {"1.0.0-a+b+c", "invalid character"},
    {"1.0.0+b~1", "invalid character"},
    {"1.0.0-\xc3\xa9", "invalid character"},
    {" 1.0.0", "major"},
    {"1.0.0 ", "patch"},
    {"1.0.0\n", "patch"},
    {"1. 0.0", "minor"},
    {"1.0.0- alpha", "invalid character"},
    {"1.0.0-alpha ", "invalid character"},
    {"1.0.0+b\t", "invalid character"},
    {std::string_view("1.0.0\0", 6), "patch"},
};

TEST(SemverParse, RejectsInvalidVersionsWithReason) {
  for (const auto& c : kInvalid) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
    const auto v = parse(c.text);
    // The parsed version is printed on failure, which shows how a text that should be refused was
    // understood.
    ASSERT_FALSE(v.has_value()) << to_string(*v);
    EXPECT_NE(v.error().find(c.reason), std::string::npos) << v.error();
  }
}

// Printing must lose nothing: build "001" keeps its zeros.
TEST(SemverToString, GivesBackCanonicalText) {
  for (const auto& c : kValid) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(to_string(must_parse(c.text)), c.text);
  }
  EXPECT_EQ(to_string(Version{}), "0.0.0");
  // Without pre-release identifiers no hyphen is printed; the build follows the patch number
  // directly.
  EXPECT_EQ(to_string(Version{.major = 4, .minor = 5, .patch = 6, .build = {"a", "1"}}),
            "4.5.6+a.1");
}

// Each chain is strictly ascending; every pair in it is checked, both ways round.
const std::vector<std::vector<std::string_view>> kChains = {
    {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
     "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0"},
    {"0.1.0-rc.1", "0.1.0", "0.1.1-beta.1", "0.2.0"},
    {"1.0.0", "2.0.0", "2.1.0", "2.1.1"},
    {"0.0.9", "0.1.0", "0.10.0", "1.0.0", "18446744073709551615.0.0"},
    // Numbers compare by value, not as text, at every position.
    {"2.9.9", "10.0.0"},
    {"1.0.0-2", "1.0.0-10", "1.0.0-99999999999999999999", "1.0.0-100000000000000000000"},
    // Numeric below non-numeric, ASCII order among non-numeric ("-" < digits < upper < lower).
    {"1.0.0-999", "1.0.0--", "1.0.0-0a", "1.0.0-A", "1.0.0-Z", "1.0.0-a", "1.0.0-aa", "1.0.0-b"},
    {"1.0.0-a.1", "1.0.0-a.a", "1.0.0-a.a.0", "1.0.0-b"},
    // Pre-release decides before build metadata.
    {"1.0.0-alpha+zzz", "1.0.0-beta", "1.0.0-beta+a", "1.0.0", "1.0.0+a"},
    {"0.1.0", "0.1.0+b1", "0.1.0+b2"},
    {"0.1.0+1", "0.1.0+01", "0.1.0+001", "0.1.0+2", "0.1.0+10", "0.1.0+a"},
    {"0.1.0+a", "0.1.0+a.0", "0.1.0+a.b", "0.1.0+b"},
    {"0.1.0+2", "0.1.0+10", "0.1.0+99999999999999999999999"},
};

// Comparing all pairs, not just neighbours, also shows that the order is transitive; a chain of
// eight gives 28 pairs. Numeric identifiers are ordered by value even beyond 64 bits, so twenty
// nines come before a one with twenty zeros. Where values are equal, more leading zeros rank
// higher: build 1, then 01, then 001, then 2.
TEST(SemverCompare, ChainsAreStrictlyAscending) {
  for (const auto& chain : kChains) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
      const auto a = must_parse(chain[i]);
      // A version must equal itself, which the pair loop never tests because it starts at the next
      // entry.
      EXPECT_EQ(compare(a, a), std::strong_ordering::equal) << chain[i];
      for (std::size_t j = i + 1; j < chain.size(); ++j) {
        SCOPED_TRACE(testing::Message() << chain[i] << " < " << chain[j]);
        const auto b = must_parse(chain[j]);
        EXPECT_EQ(compare(a, b), std::strong_ordering::less);
        EXPECT_EQ(compare(b, a), std::strong_ordering::greater);
        // The operators are checked beside compare so that the two cannot drift apart.
        EXPECT_TRUE(a < b);
        EXPECT_TRUE(b > a);
        EXPECT_TRUE(a != b);
      }
    }
  }
}

// Equality and compare have to agree, or sorted containers and equality checks would treat the
// same two versions differently.
TEST(SemverCompare, EqualOnlyWhenEveryFieldIsEqual) {
  EXPECT_EQ(must_parse("1.2.3-rc.1+b.7"), must_parse("1.2.3-rc.1+b.7"));
  // Same precedence under the public standard, but still different versions.
  EXPECT_NE(must_parse("1.0.0"), must_parse("1.0.0+build"));
  EXPECT_NE(must_parse("1.0.0+1"), must_parse("1.0.0+01"));
  // Versions built by hand need not be valid; the order must still agree with the fields.
  const Version leading_zero{.major = 1, .pre = {"01"}};
  // Same numeric value as "01" above. The parser would refuse that one, so it is built by hand,
  // and its extra zero makes it the greater of the two.
  const Version plain{.major = 1, .pre = {"1"}};
  EXPECT_NE(leading_zero, plain);
  EXPECT_EQ(compare(leading_zero, plain), std::strong_ordering::greater);
}

// Every leading v goes, so "vv1.0.0" becomes "1.0.0" and "v" alone becomes empty. A capital V, a v
// after a space and a v further in are left alone, and the result is not checked to be a version.
TEST(SemverStripV, RemovesOnlyLeadingLowercaseV) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"v0.2.0", "0.2.0"},  {"vv1.0.0", "1.0.0"},     {"1.0.0", "1.0.0"},     {"v", ""}, {"", ""},
      {"V1.0.0", "V1.0.0"}, {"1.0.0-v1", "1.0.0-v1"}, {" v1.0.0", " v1.0.0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(strip_v(c.in), c.out) << '"' << c.in << '"';
  // Shows the intended order of calls: strip first, then parse, since the parser itself refuses a
  // leading v.
  EXPECT_EQ(must_parse(strip_v("v0.2.0")), must_parse("0.2.0"));
}

}  // namespace
}  // namespace vt::semver
