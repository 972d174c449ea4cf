/*
 * Checks the command that changes settings and the one that reports them, along with the tray
 * check marks that mirror them. A change travels from the command arguments to the fake settings
 * store or autostart facility, then to the matching tray item, and desktop_info reads the result
 * back. Store, facility and tray item can each be made to fail, which shows which failures reach
 * the caller and which are swallowed.
 */
#include "src/settings/close_action.hpp"
#include "tests/unit/commands/command_test_support.hpp"
#include "tests/unit/release_variant.hpp"

namespace vt {
namespace {

class Settings : public CommandTest {
 protected:
  // Reads the fake file directly, so an absent value stays distinguishable from "tray", which
  // desktop_info reports in both cases.
  std::optional<Json> stored_close_action() {
    auto file = desktop.stores.files.find("settings.json");
    if (file == desktop.stores.files.end() || !file->second.contains("closeAction")) {
      return std::nullopt;
    }
    return file->second["closeAction"];
  }
  // An error answer becomes a null value here, so a test that is interested in the error itself
  // has to use call().
  Json info() { return call("desktop_info", "{}").value_or(Json()); }
};

// The steps build on each other. After "quit" is stored, five requests with an unknown, null or
// missing value leave it in place and are still answered with null; "hide" then leaves "tray" in
// place in the same way. Matching is exact, so "Quit" and " tray" count as unknown.
TEST_F(Settings, CloseActionIsStoredOnlyForItsTwoValues) {
  auto& icon = build_tray();
  const struct {
    std::string_view args;
    std::optional<Json> stored;
    bool keep_checked;
  } steps[] = {
      {R"({"closeAction": "quit"})", Json("quit"), false},
      {R"({"closeAction": "Quit"})", Json("quit"), false},
      {R"({"closeAction": ""})", Json("quit"), false},
      {R"({"closeAction": null})", Json("quit"), false},
      {R"({"closeAction": " tray"})", Json("quit"), false},
      {R"({})", Json("quit"), false},
      {R"({"closeAction": "tray"})", Json("tray"), true},
      {R"({"closeAction": "hide"})", Json("tray"), true},
  };
  for (const auto& s : steps) {
    auto answer = call("desktop_settings_set", s.args);
    ASSERT_TRUE(answer) << s.args;
    EXPECT_TRUE(answer->is_null());
    EXPECT_EQ(stored_close_action(), s.stored) << s.args;
    EXPECT_EQ(icon.find("keep")->checked, s.keep_checked) << s.args;
    EXPECT_EQ(info()["closeAction"], s.stored.value_or("tray")) << s.args;
  }
}

TEST_F(Settings, AutostartFollowsTheRequestAndItsCheckMarkTheOutcome) {
  auto& icon = build_tray();
  ASSERT_TRUE(call("desktop_settings_set", R"({"autostart": true})"));
  EXPECT_TRUE(desktop.autostart.enabled);
  EXPECT_TRUE(icon.find("autostart")->checked);
  EXPECT_TRUE(info()["autostart"].get<bool>());

  ASSERT_TRUE(call("desktop_settings_set", R"({"autostart": false})"));
  EXPECT_FALSE(desktop.autostart.enabled);
  EXPECT_FALSE(icon.find("autostart")->checked);

  // The check mark takes the requested value without asking the facility again.
  desktop.autostart.fail_query = true;
  ASSERT_TRUE(call("desktop_settings_set", R"({"autostart": true})"));
  EXPECT_TRUE(icon.find("autostart")->checked);
}

// Of the two settings this failure is the one that reaches the caller, as the error text of the
// answer.
TEST_F(Settings, AFailedAutostartChangeIsTheAnswerAndUndoesNothing) {
  auto& icon = build_tray(/*keep_checked=*/true, /*autostart_checked=*/false);
  desktop.autostart.fail_change = true;

  auto alone = call("desktop_settings_set", R"({"autostart": true})");
  ASSERT_FALSE(alone);
  EXPECT_EQ(alone.error(), "autostart entry not writable");
  EXPECT_FALSE(icon.find("autostart")->checked);

  auto both = call("desktop_settings_set", R"({"closeAction": "quit", "autostart": true})");
  ASSERT_FALSE(both);
  EXPECT_EQ(both.error(), "autostart entry not writable");
  // The close action was applied although the same request failed on autostart, so an error answer
  // does not mean that nothing changed.
  EXPECT_EQ(stored_close_action(), Json("quit"));
  EXPECT_FALSE(icon.find("keep")->checked);
  EXPECT_FALSE(icon.find("autostart")->checked);
}

TEST_F(Settings, WorkWithoutTrayAndWithAStoreThatCannotBeOpened) {
  // No tray yet: the settings change all the same.
  ASSERT_TRUE(call("desktop_settings_set", R"({"closeAction": "quit", "autostart": true})"));
  EXPECT_EQ(stored_close_action(), Json("quit"));
  EXPECT_TRUE(desktop.autostart.enabled);

  // Unopenable store: nothing written, the check mark still follows, the answer is null.
  auto& icon = build_tray(/*keep_checked=*/false);
  desktop.stores.fail_open = true;
  auto answer = call("desktop_settings_set", R"({"closeAction": "tray"})");
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->is_null());
  // The store still holds "quit" from the first request while the check mark already shows "tray";
  // the two can differ after a failed write.
  EXPECT_EQ(stored_close_action(), Json("quit"));
  EXPECT_TRUE(icon.find("keep")->checked);

  // A check item that fails to change is no error either.
  desktop.stores.fail_open = false;
  icon.find("keep")->fail = true;
  EXPECT_TRUE(call("desktop_settings_set", R"({"closeAction": "quit"})"));
}

// The order is compared too, so Json has to keep insertion order; sorted keys would begin with
// "arch".
TEST_F(Settings, InfoAnswersSixMembersInOrder) {
  const Json answer = info();
  std::vector<std::string> keys;
  for (const auto& [key, value] : answer.items())
    keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "platform", "arch", "channel", "closeAction",
                                            "autostart"}));
  EXPECT_EQ(answer["version"], "0.1.0");
  EXPECT_EQ(answer["platform"], std::string(release::platform));
  EXPECT_EQ(answer["arch"], std::string(release::arch));
  EXPECT_EQ(answer["channel"], "download");
  EXPECT_EQ(answer["closeAction"], "tray");  // no settings file
  EXPECT_EQ(answer["autostart"], false);
}

// Values are written straight into the store, because the command would ignore the invalid ones.
// Anything other than the exact string "quit" is reported as "tray", including values that are not
// strings.
TEST_F(Settings, InfoReadsTheCloseActionAndAutostartAsTheyAre) {
  const struct {
    Json stored;
    std::string_view close_action;
  } cases[] = {
      {Json("quit"), "quit"}, {Json("tray"), "tray"}, {Json("Quit"), "tray"},
      {Json("hide"), "tray"}, {Json(true), "tray"},   {Json(1), "tray"},
  };
  for (const auto& c : cases) {
    desktop.stores.open("settings.json").value()->set("closeAction", c.stored);
    EXPECT_EQ(info()["closeAction"], c.close_action) << c.stored.dump();
  }
  desktop.stores.fail_open = true;
  EXPECT_EQ(info()["closeAction"], "tray");

  desktop.autostart.enabled = true;
  EXPECT_EQ(info()["autostart"], true);
  // The facility is still enabled at this point; a query that fails is reported as false and not
  // as an error.
  desktop.autostart.fail_query = true;
  EXPECT_EQ(info()["autostart"], false);
}

}  // namespace
}  // namespace vt
