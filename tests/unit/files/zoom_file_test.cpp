/*
 * Checks the saved zoom factors, one per window label, from JSON text through lookup and update to
 * the file on disk. Parsing drops entries it cannot use, a missing entry means 1.0, and an update
 * leaves out whatever the parser would drop, so text and memory agree. Only a file that is
 * unreadable as a whole is reported as a problem.
 */
#include "shell/files/zoom_file.hpp"

#include <gtest/gtest.h>

#include "support/json.hpp"
#include "tests/unit/files/temp_folder.hpp"

namespace vt::shell {
namespace {

// The range is 0.3 to 3.0 with both ends included, so 0.29 and 3.5 are dropped. Each entry is
// judged alone: a string for one label does not cost the other its 1.5.
TEST(ZoomFile, KeepsOnlyNumbersWithinTheSteps) {
  const struct {
    const char* json;
    ZoomFactors factors;
  } cases[] = {
      {R"({"main": 1.1})", {{"main", 1.1}}},
      {R"({"main": 2, "other": 0.5})", {{"main", 2.0}, {"other", 0.5}}},
      {R"({"main": 0.3, "b": 3.0})", {{"main", 0.3}, {"b", 3.0}}},
      {R"({"main": 1.05})", {{"main", 1.05}}},  // between steps: still a zoom
      {R"({"main": 1.0})", {}},                 // the default needs no entry
      {R"({"main": 0.29})", {}},
      {R"({"main": 3.5})", {}},
      {R"({"main": -1.1})", {}},
      {R"({"main": 0})", {}},
      {R"({"main": "1.1"})", {}},
      {R"({"main": null})", {}},
      {R"({"main": true})", {}},
      {R"({"main": [1.1]})", {}},
      {R"({"main": {"factor": 1.1}})", {}},
      {R"({"main": 1e308})", {}},
      {R"({"main": "x", "other": 1.5})", {{"other", 1.5}}},
      {"[1.1]", {}},
      {"1.1", {}},
      {"", {}},
      {"{\"main\": 1.1", {}},
      {"\xff", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(parse_zoom_factors(c.json), c.factors);
  }
}

TEST(ZoomFile, AWindowWithoutAnEntryHasTheDefault) {
  const ZoomFactors factors{{"main", 1.5}};
  EXPECT_DOUBLE_EQ(saved_zoom(factors, "main"), 1.5);
  EXPECT_DOUBLE_EQ(saved_zoom(factors, "other"), 1.0);
  EXPECT_DOUBLE_EQ(saved_zoom({}, "main"), 1.0);
}

// Rounding comes before the test for the default: 0.9999999 becomes 1.00, so the entry is removed.
// The out-of-range 7.0 also removes the earlier 1.5 instead of keeping it, and entries of other
// labels are untouched.
TEST(ZoomFile, WritesTwoDecimalsAndDropsTheDefault) {
  const struct {
    ZoomFactors before;
    double factor;
    const char* json;
  } cases[] = {
      {{}, 1.1, R"({"main":1.1})"},
      {{}, 1.1000000000000001, R"({"main":1.1})"},
      {{}, 0.67, R"({"main":0.67})"},
      {{{"main", 1.5}, {"other", 2.0}}, 1.0, R"({"other":2.0})"},
      {{{"main", 1.5}}, 0.9999999, R"({})"},
      {{{"main", 1.5}}, 7.0, R"({})"},  // never a factor the next start would refuse
      {{{"other", 0.5}}, 3.0, R"({"main":3.0,"other":0.5})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const ZoomFactors after = with_zoom(c.before, "main", c.factor);
    const std::string text = serialize_zoom_factors(after);
    auto written = parse_json(text);
    ASSERT_TRUE(written) << written.error();
    auto expected = parse_json(c.json);
    ASSERT_TRUE(expected) << expected.error();
    EXPECT_EQ(*written, *expected) << text;
    // Reading the text back must give exactly the factors in memory, so with_zoom has to do the
    // rounding and dropping itself; doing it only while writing would let the two drift apart.
    EXPECT_EQ(parse_zoom_factors(text), after);
  }
}

using ZoomFileOnDisk = vt::testing::TempFolderTest;

TEST_F(ZoomFileOnDisk, OnlyAFileThatCannotBeReadIsAProblem) {
  const auto file = root / ".zoom.json";
  auto read = read_zoom_file(file);  // missing: nothing to say
  EXPECT_TRUE(read.factors.empty());
  EXPECT_EQ(read.problem, "");

  // The 9 lies above the upper limit of 3.0, so only the entry for main is left.
  put(file, R"({"main": 1.2, "other": 9})");  // an unusable entry is no reason to speak up
  read = read_zoom_file(file);
  EXPECT_EQ(read.factors, (ZoomFactors{{"main", 1.2}}));
  EXPECT_EQ(read.problem, "");

  // An empty file is a problem although a missing one is not: it exists but holds no JSON object.
  for (const char* corrupt : {"{\"main\": 1.2", "[]", ""}) {
    SCOPED_TRACE(corrupt);
    put(file, corrupt);
    read = read_zoom_file(file);
    EXPECT_TRUE(read.factors.empty());
    EXPECT_TRUE(read.problem.starts_with(file.string() + ": ")) << read.problem;
  }

  // The file has to go first, since a folder cannot be created under a name that is taken.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);  // a folder where the file should be
  read = read_zoom_file(file);
  EXPECT_TRUE(read.factors.empty());
  EXPECT_NE(read.problem.find(file.string()), std::string::npos) << read.problem;
}

}  // namespace
}  // namespace vt::shell
