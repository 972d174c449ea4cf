/*
 * Checks the three JSON parse calls and how they differ. parse_json keeps keys in the order
 * written and takes the last of repeated ones, parse_json_no_duplicates refuses repeats, and
 * parse_plain_json does not keep the order. They report a failure as text in the result, and each
 * takes an optional depth limit.
 */
#include "support/json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vt {
namespace {

TEST(Json, KeepsInsertionOrderWhenSerialising) {
  Json j;
  j["version"] = "0.1.0";
  j["platform"] = "linux";
  j["arch"] = "x86_64";
  EXPECT_EQ(j.dump(), R"({"version":"0.1.0","platform":"linux","arch":"x86_64"})");
}

TEST(Json, ParsesAndReportsErrorsWithoutThrowing) {
  auto ok = parse_json(R"({"a":[1,2.5,"x",null,true],"b":{"c":{}}})");
  ASSERT_TRUE(ok);
  EXPECT_EQ((*ok)["a"][1].get<double>(), 2.5);
  EXPECT_EQ(ok->dump(), R"({"a":[1,2.5,"x",null,true],"b":{"c":{}}})");

  // Text after a complete value is an error too: "{} x" is refused, not cut off after the brace.
  for (std::string_view bad : {"", "{", "{\"a\":}", "[1,]", "{} x", "nul"}) {
    auto r = parse_json(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_FALSE(r.error().empty());
  }
}

TEST(Json, PlainParseKeepsTheLastOfRepeatedKeys) {
  auto r = parse_json(R"({"a":1,"a":2})");
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["a"], 2);
}

TEST(Json, StrictParseRefusesRepeatedKeysAtAnyDepth) {
  EXPECT_EQ(parse_json_no_duplicates(R"({"version":"1","version":"2"})").error(),
            "duplicate field `version`");
  EXPECT_EQ(parse_json_no_duplicates(R"({"p":{"x":{"url":"a","url":"b"}}})").error(),
            "duplicate field `url`");
  // The same name in sibling objects, or in an array of objects, is not a repetition.
  auto ok = parse_json_no_duplicates(R"({"a":{"url":1},"b":{"url":2},"c":[{"url":3},{"url":4}]})");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ((*ok)["c"][1]["url"], 4);
  EXPECT_EQ((*ok)["b"]["url"], 2);
}

// nested(3) gives "[[[]]]", so depth is the number of brackets open at once. Braces work only up
// to depth 1, as "{{}}" is not valid JSON.
std::string nested(std::size_t depth, char open = '[', char close = ']') {
  return std::string(depth, open) + std::string(depth, close);
}

TEST(Json, RefusesDocumentsNestedDeeperThanTheLimit) {
  // Objects and arrays count alike, and siblings do not add up: {"a":{"b":[1]}} is three deep,
  // [[],[],[]] only two. A bare number has depth 0 and passes a limit of 0, where "[]" fails.
  const struct {
    std::string text;
    std::size_t max_depth;
    bool ok;
  } cases[] = {
      {nested(4), 4, true},
      {nested(5), 4, false},
      {R"({"a":{"b":[1]}})", 3, true},
      {R"({"a":{"b":[1]}})", 2, false},
      {R"([[],[],[[]]])", 2, false},
      {R"([[],[],[]])", 2, true},
      {"7", 0, true},
      {"[]", 0, false},
      // Far deeper than any stack would take if the parse or its result recursed.
      {nested(100000), default_max_json_depth, false},
      {nested(default_max_json_depth), default_max_json_depth, true},
  };
  for (const auto& c : cases) {
    // Cut to 40 characters because the longest row has 200,000.
    SCOPED_TRACE(c.text.substr(0, 40));
    const auto ordered = parse_json(c.text, c.max_depth);
    const auto strict = parse_json_no_duplicates(c.text, c.max_depth);
    const auto plain = parse_plain_json(c.text, c.max_depth);
    EXPECT_EQ(ordered.has_value(), c.ok);
    EXPECT_EQ(strict.has_value(), c.ok);
    // Stops the test on a mismatch, because plain.error() below may be read only when the parse
    // failed.
    ASSERT_EQ(plain.has_value(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(plain.error(), too_deep_text(c.max_depth));
      EXPECT_EQ(ordered.error(), plain.error());
    }
  }
  // Unlimited depth is not the default: the plain call refuses what no format here needs.
  EXPECT_FALSE(parse_json(nested(default_max_json_depth + 1)));
}

TEST(Json, PlainParseHasNoKeyOrderAndKeepsTheLastRepeatedKey) {
  auto r = parse_plain_json(R"({"b":1,"a":[true,null],"b":2})");
  ASSERT_TRUE(r) << r.error();
  // Key b was written first, yet a comes out first, and b holds its later value 2.
  EXPECT_EQ(r->dump(), R"({"a":[true,null],"b":2})");
  EXPECT_FALSE(parse_plain_json(R"({"a":1)"));
}

}  // namespace
}  // namespace vt
