/*
 * Checks how window states, one record per window label, are turned into JSON text and read back,
 * from strings and from files on disk. Parsing is lenient: a bad entry costs only itself, and
 * unusable text gives no states. The file reader adds a one-line problem for the user on top of
 * that, and a separate check decides whether a restored window is shown.
 */
#include "shell/files/window_state_file.hpp"

#include <gtest/gtest.h>

#include "support/json.hpp"
#include "tests/unit/files/temp_folder.hpp"

namespace vt::shell {
namespace {

TEST(WindowStateFile, RecordsSurviveARoundTrip) {
  WindowStateRecord placed;
  // Negative, as for a monitor to the left of the primary one; the sign must survive the trip.
  placed.x = -1920;
  placed.y = 24;
  placed.width = 1280;
  placed.height = 800;
  placed.maximized = true;
  placed.visible = true;
  placed.has_position = true;
  WindowStateRecord unplaced;
  unplaced.width = 640;
  unplaced.height = 480;
  unplaced.decorated = false;
  unplaced.fullscreen = true;
  // The blank record has to come back as an entry of its own, not vanish because it holds only
  // defaults.
  const WindowStates states{{"main", placed}, {"about", unplaced}, {"blank", {}}};
  EXPECT_EQ(parse_window_states(serialize_window_states(states)), states);
  EXPECT_EQ(parse_window_states(serialize_window_states({})), WindowStates{});
}

// A record without a position is written without x and y, not with zeros, which would read back as
// a real position in the corner.
TEST(WindowStateFile, WritesOneObjectPerLabelWithPositionOnlyWhenKnown) {
  WindowStateRecord placed;
  placed.x = 10;
  placed.y = 20;
  placed.width = 800;
  placed.height = 600;
  placed.has_position = true;
  // Both sides are compared as parsed JSON, so spacing and layout of the written text are free to
  // change.
  auto json = parse_json(serialize_window_states({{"main", placed}, {"other", {}}}));
  ASSERT_TRUE(json) << json.error();
  auto expected = parse_json(R"({
    "main": {"x": 10, "y": 20, "width": 800, "height": 600, "maximized": false,
             "visible": false, "decorated": true, "fullscreen": false},
    "other": {"width": 0, "height": 0, "maximized": false, "visible": false,
              "decorated": true, "fullscreen": false}})");
  ASSERT_TRUE(expected) << expected.error();
  EXPECT_EQ(*json, *expected);
}

TEST(WindowStateFile, ContentThatIsNoObjectGivesNoStates) {
  for (std::string_view text : {"", "   ", "not json", "{\"main\": {\"width\": 1", "[]", "42",
                                "null", "\"main\"", "\xff"}) {
    EXPECT_TRUE(parse_window_states(text).empty()) << text;
  }
}

// A field that is absent keeps its default, but a field of the wrong type or range drops the
// entire entry. The limits are probed just outside: 4294967296 is one more than 32 unsigned bits
// hold, and -2147483649 is one below the smallest 32-bit int.
TEST(WindowStateFile, PartialEntriesKeepDefaultsAndBadEntriesAreSkipped) {
  WindowStateRecord sized;
  sized.width = 800;
  sized.height = 600;
  WindowStateRecord placed = sized;
  placed.x = -5;
  placed.y = 7;
  placed.has_position = true;
  WindowStateRecord hidden_frame;
  hidden_frame.decorated = false;
  const struct {
    std::string_view entry;
    std::optional<WindowStateRecord> expected;
  } cases[] = {
      {R"({})", WindowStateRecord{}},
      {R"({"width": 800, "height": 600})", sized},
      {R"({"width": 800, "height": 600, "x": -5, "y": 7})", placed},
      {R"({"width": 800, "height": 600, "x": 5})", sized},  // half a position is none
      {R"({"decorated": false, "unknown": [1]})", hidden_frame},
      {R"({"width": "800"})", std::nullopt},
      {R"({"width": 800.5})", std::nullopt},
      {R"({"width": -1})", std::nullopt},
      {R"({"width": 4294967296})", std::nullopt},
      {R"({"x": -2147483649, "y": 0})", std::nullopt},
      {R"({"x": null, "y": 0})", std::nullopt},
      {R"({"visible": 1})", std::nullopt},
      {R"({"maximized": "true"})", std::nullopt},
      {R"([800, 600])", std::nullopt},
      {R"("main")", std::nullopt},
  };
  for (const auto& c : cases) {
    // Each entry sits beside a label that is always bad, which shows that skipping one label
    // leaves its neighbour readable.
    const std::string text = std::string(R"({"bad": 1, "main": )") + std::string(c.entry) + "}";
    const WindowStates states = parse_window_states(text);
    EXPECT_FALSE(states.contains("bad"));
    const auto found = states.find("main");
    // A missing label becomes nullopt, which keeps a skipped entry apart from {}, an accepted
    // entry with all defaults.
    const std::optional<WindowStateRecord> got =
        found == states.end() ? std::nullopt : std::optional(found->second);
    EXPECT_EQ(got, c.expected) << c.entry;
  }
}

// A window stays hidden only if its record says something: a blank record also has visible false,
// yet counts like no record and shows. One differing field is enough to make the false count, be
// it a width of 800, maximized or has_position.
TEST(WindowStateFile, ARestoreNeverHidesAWindow) {
  WindowStateRecord shown;
  shown.visible = true;
  shown.width = 800;
  WindowStateRecord hidden;
  hidden.width = 800;
  WindowStateRecord hidden_maximized;
  hidden_maximized.maximized = true;
  WindowStateRecord hidden_placed;
  hidden_placed.has_position = true;
  const struct {
    std::optional<WindowStateRecord> record;
    bool shows;
  } cases[] = {
      {std::nullopt, true}, {WindowStateRecord{}, true}, {shown, true},
      {hidden, false},      {hidden_maximized, false},   {hidden_placed, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(shows_at_restore(cases[i].record), cases[i].shows) << "case " << i;
  }
}

class WindowStatesFile : public testing::TempFolderTest {};

// What a file gave is reported in one line that names it, so a user can find and fix it;
// whatever was wrong, the window falls back to defaults and nothing fails.
TEST_F(WindowStatesFile, NamesWhatWasWrongWithTheFile) {
  const std::filesystem::path file = root / ".window-state.json";
  // Balanced brackets, so the text is valid JSON and only a depth limit can refuse it; a parser
  // recursing once per level could run out of stack here.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // In the last row the good label is kept while two others are skipped and named. The raw strings
  // hold the escape as text on both sides, so the message must show the control character in
  // escaped form, not print it raw to a terminal.
  const struct {
    std::string content;
    std::string_view problem;  // a part of the line; empty: no problem at all
    std::size_t states;
  } cases[] = {
      {R"({"main": {"width": 800, "height": 600}})", "", 1},
      {"{}", "", 0},
      {"", "not JSON", 0},
      {"{\"main\": {\"width\": 1", "not JSON", 0},
      {"\xff\xfe", "not JSON", 0},
      {"[1, 2]", "not a JSON object", 0},
      {deep, "nested deeper than", 0},
      {R"({"main": {"width": 800}, "odd\u001b[31m": {"x": "1"}, "b": 7})",
       R"(skipped: "odd\u001b[31m", "b")", 1},
  };
  for (const auto& c : cases) {
    // Cut to 40 characters, as the nested case is 200000 long and would flood a failure message.
    SCOPED_TRACE(c.content.substr(0, 40));
    put(file, c.content);
    const WindowStatesRead read = read_window_states_file(file);
    EXPECT_EQ(read.states.size(), c.states);
    // An empty problem is compared exactly, because a search for an empty text would succeed in
    // any message.
    if (c.problem.empty()) {
      EXPECT_EQ(read.problem, "");
    } else {
      EXPECT_TRUE(read.problem.starts_with(file.string() + ": ")) << read.problem;
      EXPECT_NE(read.problem.find(c.problem), std::string::npos) << read.problem;
    }
  }
}

// No file is the normal state before anything was saved, so it stays silent; something at the path
// that cannot be read as a file is reported by name.
TEST_F(WindowStatesFile, AMissingFileIsNoProblemAndAFolderIsOne) {
  const WindowStatesRead missing = read_window_states_file(root / "none.json");
  EXPECT_TRUE(missing.states.empty());
  EXPECT_EQ(missing.problem, "");
  std::filesystem::create_directory(root / "folder.json");
  const WindowStatesRead folder = read_window_states_file(root / "folder.json");
  EXPECT_TRUE(folder.states.empty());
  EXPECT_NE(folder.problem.find("folder.json"), std::string::npos) << folder.problem;
}

}  // namespace
}  // namespace vt::shell
