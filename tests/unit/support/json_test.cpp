#include "support/json.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vt
