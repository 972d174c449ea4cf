/*
 * Feeds JSON bodies to read_manifest and checks both sides of its result: the fields of an
 * accepted manifest, or the kind and text of a failure. Bodies meant to be accepted go through
 * must_read, which reports a failure and still hands back a manifest. Failures come in two kinds
 * that must not be mixed up: not_json for text that does not parse, and invalid for JSON of the
 * wrong shape or with unusable values.
 */
#include "update/manifest.hpp"

#include <gtest/gtest.h>

namespace vt::update {
namespace {

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot stand in a
// function that returns one. A failure is therefore only recorded, and value_or lets the caller go
// on with an empty manifest instead of reading a result that holds an error.
Manifest must_read(std::string_view body) {
  auto m = read_manifest(body);
  EXPECT_TRUE(m) << body << ": " << (m ? "" : m.error().text);
  return m.value_or(Manifest{});
}

TEST(ReadManifest, ReadsEveryFieldKeepingPlatformOrder) {
  const Manifest m = must_read(R"({
    "version": "v1.2.3-rc.1+b7",
    "notes": "Fixes",
    "pub_date": "2024-03-01T12:00:00Z",
    "platforms": {
      "windows-x86_64": {"url": "https://u.example/app.msi", "signature": "S1"},
      "linux-x86_64": {"url": "HTTPS://U.example/a/../app.deb", "signature": "S2", "size": 4}
    },
    "url": "https://u.example/top",
    "signature": "TOP",
    "extra": {"anything": [1, 2]}
  })");
  // The text is stored as written: the leading v, the pre-release part and the build part are all
  // kept.
  EXPECT_EQ(m.version, "v1.2.3-rc.1+b7");
  EXPECT_EQ(m.notes, "Fixes");
  EXPECT_EQ(m.pub_date, "2024-03-01T12:00:00Z");
  // These two checks end the test on failure, because the lines after them dereference the
  // optional and index its first two entries.
  ASSERT_TRUE(m.platforms);
  ASSERT_EQ(m.platforms->size(), 2u);
  // The windows entry stays first as in the body, although linux sorts before it, so a container
  // ordered by key would fail here.
  EXPECT_EQ((*m.platforms)[0].first, "windows-x86_64");
  EXPECT_EQ((*m.platforms)[0].second.url, "https://u.example/app.msi");
  EXPECT_EQ((*m.platforms)[0].second.signature, "S1");
  EXPECT_EQ((*m.platforms)[1].first, "linux-x86_64");
  // Scheme and host come back in lower case, and the a/.. segments cancel out. The size key in the
  // same entry causes no error.
  EXPECT_EQ((*m.platforms)[1].second.url, "https://u.example/app.deb");  // serialised
  EXPECT_EQ((*m.platforms)[1].second.signature, "S2");
  // Beside "platforms" the top-level package fields are not read.
  EXPECT_FALSE(m.url);
  EXPECT_FALSE(m.signature);
}

TEST(ReadManifest, ReadsTopLevelPackageFieldsWithoutPlatforms) {
  const Manifest m =
      must_read(R"({"version":"1.0.0","url":"HTTPS://U.example/a/../top.deb","signature":"TOP"})");
  EXPECT_EQ(m.url, "https://u.example/top.deb");  // serialised
  EXPECT_EQ(m.signature, "TOP");
}

// With "platforms" given, the top-level "url" and "signature" may hold anything.
const std::string_view ignored_beside_platforms[] = {
    R"({"version":"1.0.0","platforms":{},"url":"app.deb","signature":"s"})",
    R"({"version":"1.0.0","platforms":{},"url":"https://a b/","signature":[]})",
    R"({"version":"1.0.0","url":{},"signature":7,
        "platforms":{"k":{"url":"https://a.example/","signature":"s"}}})",
};

// The bodies put url and signature both after and before platforms, so the result must not depend
// on which key the reader meets first.
TEST(ReadManifest, TopLevelPackageFieldsAreIgnoredBesidePlatforms) {
  for (const auto body : ignored_beside_platforms) {
    SCOPED_TRACE(body);
    const Manifest m = must_read(body);
    // An empty platforms object still counts as given: the first two bodies list no package, yet
    // their top-level fields stay unread.
    EXPECT_TRUE(m.platforms);
    EXPECT_FALSE(m.url);
    EXPECT_FALSE(m.signature);
  }
}

// For these five fields null means the same as absent. The required version differs: null there is
// refused, as the table of invalid bodies shows.
TEST(ReadManifest, OptionalFieldsMayBeAbsentOrNull) {
  for (const auto body : {R"({"version":"1.0.0"})",
                          R"({"version":"1.0.0","notes":null,"pub_date":null,"platforms":null,
                              "url":null,"signature":null})"}) {
    SCOPED_TRACE(body);
    const Manifest m = must_read(body);
    EXPECT_EQ(m.version, "1.0.0");
    EXPECT_FALSE(m.notes);
    EXPECT_FALSE(m.pub_date);
    EXPECT_FALSE(m.platforms);
    EXPECT_FALSE(m.url);
    EXPECT_FALSE(m.signature);
  }
}

// The name key can stand in for version and fills the same field. Leading v letters are tolerated
// but not stripped from the stored text, while a lone v with no number after it is refused further
// down.
TEST(ReadManifest, AcceptsNameForVersionAndAnyNumberOfLeadingV) {
  EXPECT_EQ(must_read(R"({"name":"vv2.0.0"})").version, "vv2.0.0");
  EXPECT_EQ(must_read(R"({"version":"vvv0.1.0"})").version, "vvv0.1.0");
  EXPECT_TRUE(must_read(R"({"version":"1.0.0","platforms":{}})").platforms->empty());
}

// Syntax is decided before content. The last body repeats the key a and also lacks its closing
// brace, and it must be reported as a parse error, not as a duplicate field.
TEST(ReadManifest, BodiesThatAreNotJsonEndTheCheck) {
  for (const auto body :
       {"", "<html>", "{\"version\":\"1.0.0\"", "{\"version\":\"1.0.0\"} x", "{\"a\":1,\"a\":1"}) {
    SCOPED_TRACE(body);
    const auto m = read_manifest(body);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().kind, ManifestFailure::not_json);
    // Only this fragment is compared, so the rest of the parser's message may change without
    // breaking the test.
    EXPECT_NE(m.error().text.find("parse error"), std::string::npos) << m.error().text;
  }
}

struct InvalidCase {
  std::string_view body;
  std::string_view error;
};

// Giving both version and name is a duplicate of version, since they fill one field, while name
// given twice is reported as name. Type and value errors inside platforms carry the dotted path,
// such as platforms.k.url, but missing and duplicate fields are reported by their bare key, here
// just url.
const InvalidCase invalid[] = {
    {R"([])", "invalid type: sequence, expected a map"},
    {R"("1.0.0")", "invalid type: string, expected a map"},
    {R"({})", "missing field `version`"},
    {R"({"notes":"x"})", "missing field `version`"},
    {R"({"version":"1.0.0","name":"1.0.0"})", "duplicate field `version`"},
    {R"({"version":"1.0.0","version":"1.0.0"})", "duplicate field `version`"},
    {R"({"name":"1.0.0","name":"1.0.0"})", "duplicate field `name`"},
    {R"({"version":"1.0.0","notes":"a","notes":"b"})", "duplicate field `notes`"},
    {R"({"version":"1.0.0","extra":1,"extra":2})", "duplicate field `extra`"},
    // Ignored fields still count as fields: given twice, they are refused.
    {R"({"version":"1.0.0","platforms":{},"url":"app.deb","url":"app.deb"})",
     "duplicate field `url`"},
    {R"({"version":"1.0.0","platforms":{"k":{"url":"https://a.example/","url":"https://b.example/",
        "signature":"s"}}})",
     "duplicate field `url`"},
    {R"({"version":"1.0.0","platforms":{"k":{"url":"https://a.example/","signature":"s"},
        "k":{"url":"https://a.example/","signature":"s"}}})",
     "duplicate field `k`"},
    {R"({"version":1})", "invalid type: number, expected a string at `version`"},
    {R"({"version":null})", "invalid type: null, expected a string at `version`"},
    {R"({"name":["1.0.0"]})", "invalid type: sequence, expected a string at `name`"},
    {R"({"version":"1.0"})",
     "invalid value for `version`: `1.0` is not a semantic version: "},  // + the parser's text
    {R"({"version":"v"})", "invalid value for `version`: `v` is not a semantic version: "},
    {R"({"version":" 1.0.0"})",
     "invalid value for `version`: ` 1.0.0` is not a semantic version: "},
    {R"({"version":"1.0.0","notes":5})", "invalid type: number, expected a string at `notes`"},
    {R"({"version":"1.0.0","pub_date":true})",
     "invalid type: boolean, expected a string at `pub_date`"},
    {R"({"version":"1.0.0","pub_date":"2023-02-29T00:00:00Z"})",
     "invalid value for `pub_date`: day 29 is out of range"},
    {R"({"version":"1.0.0","pub_date":"2024-03-01"})",
     "invalid value for `pub_date`: expected `T` at the end of the input"},
    {R"({"version":"1.0.0","platforms":[]})",
     "invalid type: sequence, expected a map at `platforms`"},
    {R"({"version":"1.0.0","platforms":{"linux-x86_64":"https://a.example/"}})",
     "invalid type: string, expected a map at `platforms.linux-x86_64`"},
    {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"signature":"s"}}})",
     "missing field `url`"},
    {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://a.example/"}}})",
     "missing field `signature`"},
    {R"({"version":"1.0.0","platforms":{"k":{"url":null,"signature":"s"}}})",
     "invalid type: null, expected a string at `platforms.k.url`"},
    {R"({"version":"1.0.0","platforms":{"k":{"url":"https://a.example/","signature":7}}})",
     "invalid type: number, expected a string at `platforms.k.signature`"},
    {R"({"version":"1.0.0","platforms":{"k":{"url":"/relative/app.deb","signature":"s"}}})",
     "invalid value for `platforms.k.url`: `/relative/app.deb` is not an absolute URL "
     "(invalid scheme)"},
    {R"({"version":"1.0.0","platforms":{"k":{"url":"https://a b/","signature":"s"}}})",
     "invalid value for `platforms.k.url`: `https://a b/` is not an absolute URL (invalid host)"},
    {R"({"version":"1.0.0","url":"app.deb"})",
     "invalid value for `url`: `app.deb` is not an absolute URL (invalid scheme)"},
    {R"({"version":"1.0.0","url":{}})", "invalid type: map, expected a string at `url`"},
    {R"({"version":"1.0.0","signature":[]})",
     "invalid type: sequence, expected a string at `signature`"},
};

TEST(ReadManifest, WrongShapesEndOnlyThisEndpoint) {
  for (const auto& c : invalid) {
    SCOPED_TRACE(c.body);
    const auto m = read_manifest(c.body);
    ASSERT_FALSE(m);
    // The kind steers the caller: after invalid the update check goes on to the next endpoint,
    // while not_json ends the whole check.
    EXPECT_EQ(m.error().kind, ManifestFailure::invalid);
    // Texts that end in the semantic-version parser's message are compared up to it.
    EXPECT_EQ(m.error().text.substr(0, c.error.size()), c.error);
    // Without this second comparison, stray text after an otherwise complete message would pass,
    // because the check above looks at the beginning alone.
    if (!c.error.ends_with(": ")) {
      EXPECT_EQ(m.error().text, c.error);
    }
  }
}

// Takes the expected reason from semver::parse on the same text, so the test follows that parser's
// wording instead of copying it. The input 1.02.0 is refused because semantic versions allow no
// leading zero in a numeric part.
TEST(ReadManifest, VersionErrorCarriesTheParsersReason) {
  const auto m = read_manifest(R"({"version":"1.02.0"})");
  ASSERT_FALSE(m);
  const auto reason = semver::parse("1.02.0");
  ASSERT_FALSE(reason);
  EXPECT_EQ(m.error().text,
            "invalid value for `version`: `1.02.0` is not a semantic version: " + reason.error());
}

}  // namespace
}  // namespace vt::update
