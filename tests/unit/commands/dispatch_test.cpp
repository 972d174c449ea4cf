/*
 * Checks how a page's call reaches a desktop command: finding the handler by its exact name,
 * reading each argument from the JSON payload and wording the error when one does not fit. Calls
 * go through the dispatcher as the bridge makes them, on the fixture's fake desktop, and the
 * answers are compared with the full error text. The count decoder is also tested directly, for
 * number forms that JSON text does not produce. The last test calls each desktop command the
 * grants admit, to prove that none is left without a handler.
 */
#include <future>

#include "src/commands/arguments.hpp"
#include "src/grants/program_grants.hpp"
#include "src/updater/updater_state.hpp"
#include "tests/unit/commands/command_test_support.hpp"

namespace vt {
namespace {

using Dispatch = CommandTest;

// The outer text shared by all argument errors; detail is the part that differs. For a badge call
// without a count the result starts with "invalid args `count` for command `desktop_badge`: ", and
// the detail follows.
std::string frame(std::string_view key, std::string_view command, std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(detail);
}

// Arguments are read in a fixed order and the first bad one is reported, so a row with two faults
// expects only the earlier key. A number keeps the kind it was written in: 1.0 and 1e2 are whole
// in value but count as floating point and are refused. All rows run on one desktop, so the
// effects of a successful call stay in place for the rows after it.
TEST_F(Dispatch, ArgumentErrorsNameTheFirstBadArgument) {
  const struct {
    std::string_view command, args;
    std::string_view key;  // empty: the call succeeds
    std::string_view detail;
  } cases[] = {
      // Required keys: missing and null are told apart.
      {"desktop_status", R"({})", "online", "command desktop_status missing required key online"},
      {"desktop_status", R"({"online": true})", "pending",
       "command desktop_status missing required key pending"},
      {"desktop_status", R"({"online": null, "pending": 0})", "online",
       "invalid type: null, expected a boolean"},
      {"desktop_status", R"({"online": "x", "pending": 0})", "online",
       "invalid type: string \"x\", expected a boolean"},
      {"desktop_status", R"({"online": 1, "pending": 0})", "online",
       "invalid type: integer `1`, expected a boolean"},
      // Counts: whole numbers from 0 to 4294967295, written without a fraction.
      {"desktop_status", R"({"online": true, "pending": -1})", "pending",
       "invalid value: integer `-1`, expected u32"},
      {"desktop_status", R"({"online": true, "pending": 4294967296})", "pending",
       "invalid value: integer `4294967296`, expected u32"},
      {"desktop_status", R"({"online": true, "pending": 1.5})", "pending",
       "invalid type: floating point `1.5`, expected u32"},
      {"desktop_status", R"({"online": true, "pending": 1.0})", "pending",
       "invalid type: floating point `1.0`, expected u32"},
      {"desktop_status", R"({"online": true, "pending": 1e2})", "pending",
       "invalid type: floating point `100.0`, expected u32"},
      {"desktop_status", R"({"online": true, "pending": "3"})", "pending",
       "invalid type: string \"3\", expected u32"},
      {"desktop_status", R"({"online": true, "pending": null})", "pending",
       "invalid type: null, expected u32"},
      {"desktop_status", R"({"online": true, "pending": 4294967295})", "", ""},
      {"desktop_status", R"({"online": true, "pending": 0})", "", ""},
      // Optional keys: null and missing are the same; a wrong type is still an error.
      {"desktop_status", R"({"online": true, "pending": 0, "unread": null})", "", ""},
      {"desktop_status", R"({"online": true, "pending": 0, "unread": -1})", "unread",
       "invalid value: integer `-1`, expected u32"},
      {"desktop_status", R"({"online": true, "pending": 0, "unread": [1]})", "unread",
       "invalid type: sequence, expected u32"},
      // The first failure ends the call.
      {"desktop_status", R"({"online": "x", "pending": -1})", "online",
       "invalid type: string \"x\", expected a boolean"},
      // Extra keys are ignored.
      {"desktop_status", R"({"online": true, "pending": 0, "Online": "x", "more": {}})", "", ""},
      {"desktop_badge", R"({})", "count", "command desktop_badge missing required key count"},
      {"desktop_badge", R"({"count": true})", "count",
       "invalid type: boolean `true`, expected u32"},
      {"desktop_notify", R"({"body": "b"})", "title",
       "command desktop_notify missing required key title"},
      {"desktop_notify", R"({"title": 5, "body": "b"})", "title",
       "invalid type: integer `5`, expected a string"},
      {"desktop_notify", R"({"title": "t", "body": {"a": 1}})", "body",
       "invalid type: map, expected a string"},
      {"desktop_notify", R"({"title": "t", "body": "b", "url": 7})", "url",
       "invalid type: integer `7`, expected a string"},
      {"desktop_notify", R"({"title": "t", "body": "b", "url": null})", "", ""},
      {"desktop_open_external", R"({})", "url",
       "command desktop_open_external missing required key url"},
      {"desktop_open_external", R"({"url": null})", "url", "invalid type: null, expected a string"},
      {"desktop_settings_set", R"({})", "", ""},
      {"desktop_settings_set", R"({"closeAction": null, "autostart": null})", "", ""},
      {"desktop_settings_set", R"({"closeAction": 1})", "closeAction",
       "invalid type: integer `1`, expected a string"},
      {"desktop_settings_set", R"({"autostart": "yes"})", "autostart",
       "invalid type: string \"yes\", expected a boolean"},
      // Commands without arguments ignore whatever they are given.
      {"desktop_info", R"({"anything": [1, 2]})", "", ""},
      {"desktop_info", R"(null)", "", ""},
      // A payload that is no object holds no keys.
      {"desktop_badge", R"([7])", "count", "command desktop_badge missing required key count"},
  };
  for (const auto& c : cases) {
    auto answer = call(c.command, c.args);
    if (c.key.empty()) {
      // The error is read only when the check fails, since the streamed part of the macro is not
      // evaluated otherwise.
      EXPECT_TRUE(answer) << c.command << " " << c.args << ": " << answer.error();
    } else {
      ASSERT_FALSE(answer) << c.command << " " << c.args;
      // The whole text is compared, so a change to its wording, its quotes or its backticks breaks
      // this test.
      EXPECT_EQ(answer.error(), frame(c.key, c.command, c.detail));
    }
  }
}

// A bytes payload has no keys at all, which differs from an object that lacks one. Even an
// optional argument fails here: closeAction may be missing from an object, as the test above
// shows, but not from bytes.
TEST_F(Dispatch, ABytesPayloadFailsAtTheFirstArgument) {
  const shell::CommandArgs bytes = std::vector<std::uint8_t>{1, 2, 3};
  const struct {
    std::string_view command, key;
  } cases[] = {
      {"desktop_status", "online"},
      {"desktop_badge", "count"},
      {"desktop_notify", "title"},
      {"desktop_open_external", "url"},
      {"desktop_settings_set", "closeAction"},
  };
  for (const auto& c : cases) {
    auto answers = answers_to(c.command, bytes);
    ASSERT_EQ(answers.size(), 1u) << c.command;
    ASSERT_FALSE(answers[0]) << c.command;
    // The command's name appears twice, once in the frame and once in the detail, and so does the
    // key.
    EXPECT_EQ(answers[0].error(),
              frame(c.key, c.command,
                    "command " + std::string(c.command) + " expected a value for key " +
                        std::string(c.key) + " but the IPC call used a bytes payload"));
  }
  // Nothing to read, nothing to refuse.
  auto info = answers_to("desktop_info", bytes);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_TRUE(info[0]);
}

TEST(CountDecoder, TakesIntegersHoweverTheyWereBuilt) {
  EXPECT_EQ(decode_count(PlainJson(7)).value(), 7u);  // signed integer
  EXPECT_EQ(decode_count(PlainJson(7u)).value(), 7u);
  // The largest count, held in a signed 64-bit integer: it fits the range although its type is not
  // unsigned.
  EXPECT_EQ(decode_count(PlainJson(std::int64_t{4294967295})).value(), 4294967295u);
  // One past the range. Cut to 32 bits it would become 0, so the range has to be checked before
  // the value is narrowed.
  EXPECT_FALSE(decode_count(PlainJson(std::int64_t{4294967296})));
  // This one too would become 0 if it were cut to 32 bits.
  EXPECT_FALSE(decode_count(PlainJson(std::int64_t{-4294967296})));
  // Read as a signed 64-bit integer this is -1, and its low 32 bits alone are 4294967295, a valid
  // count. Both wrong routes are closed only by comparing it as unsigned.
  EXPECT_FALSE(decode_count(PlainJson(std::uint64_t{18446744073709551615u})));
  // Refused for its kind, not its value, just like 1.0 in the JSON rows.
  EXPECT_FALSE(decode_count(PlainJson(7.0)));
}

// Neither case nor surrounding spaces are forgiven, and a prefix such as desktop_update selects
// nothing. The shell's own keys belong to another dispatcher and are unknown here.
TEST_F(Dispatch, NamesAreMatchedExactly) {
  for (std::string_view name :
       {"Desktop_info", "desktop_info ", " desktop_info", "desktop_inf", "DESKTOP_INFO", "",
        "plugin:app|name", "desktop_update", "desktop_update_state "}) {
    // An unserved name must leave the callback alone, because the caller then gives the answer
    // itself and the page would otherwise get two.
    bool answered = false;
    EXPECT_FALSE(dispatch_command(desktop.app, name, shell::CommandArgs(PlainJson::object()),
                                  [&](shell::CommandResult) { answered = true; }))
        << name;
    EXPECT_FALSE(answered) << name;
  }
}

// The bridge answers "not found" for an admitted key nobody serves, which the grants must
// never produce.
TEST_F(Dispatch, EveryGrantedDesktopCommandIsServed) {
  // The fixture registers only the shared record; the updater's state is added here, before the
  // loop reaches the update commands.
  desktop.app.state().manage(std::make_shared<UpdaterState>());
  auto tables = build_permission_tables(program->base_url);
  ASSERT_TRUE(tables);
  for (const auto& [key, entries] : tables->allowed) {
    // The shell's own keys share the table but are served by the core dispatcher.
    if (key.starts_with("plugin:")) continue;
    // A new promise for each key, as a promise can be fulfilled only once and hands out its future
    // only once. A second answer to the same call would make set_value throw.
    std::promise<void> answered;
    // The empty object is enough even for commands with required arguments: desktop_badge then
    // answers with an argument error, and that counts as served. The callback refers to the
    // promise of this round, so the wait below must come before the round ends.
    EXPECT_TRUE(dispatch_command(desktop.app, key, shell::CommandArgs(PlainJson::object()),
                                 [&](shell::CommandResult) { answered.set_value(); }))
        << key;
    // desktop_update_check answers from a worker.
    answered.get_future().wait();
  }
}

}  // namespace
}  // namespace vt
