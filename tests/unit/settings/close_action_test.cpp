/*
 * Checks how the choice between quitting and staying in the tray is read from and written to the
 * settings store, using a fake that keeps files in memory, logs saves and can be told to fail.
 * Tray is the answer whenever no clear "quit" can be read.
 */
#include "src/settings/close_action.hpp"

#include <gtest/gtest.h>

#include "tests/fakes/fake_store.hpp"

namespace vt {
namespace {

using fakes::FakeStoreFacility;

TEST(CloseAction, ReadingWithoutAFileIsTrayAndCreatesNothing) {
  FakeStoreFacility stores;
  EXPECT_FALSE(close_action_is_quit(stores));
  EXPECT_TRUE(stores.files.empty());
  EXPECT_TRUE(stores.saves.empty());
}

// The match is on a JSON string, with case and spaces significant, so true or ["quit"] reads as
// tray.
TEST(CloseAction, OnlyTheExactStringQuitMeansQuit) {
  const struct {
    Json value;
    bool quit;
  } cases[] = {
      {"quit", true},
      {"tray", false},
      {"Quit", false},
      {"quit ", false},
      {"hide", false},
      {true, false},
      {1, false},
      {nullptr, false},
      {Json::array({"quit"}), false},
      {Json::object({{"closeAction", "quit"}}), false},
  };
  for (const auto& c : cases) {
    FakeStoreFacility stores;
    stores.files[std::string(settings_file)] = Json::object({{"closeAction", c.value}});
    EXPECT_EQ(close_action_is_quit(stores), c.quit) << c.value.dump();
  }
}

// The log must hold exactly one save, and the theme entry must survive: a write changes its own
// key and does not replace the file.
TEST(CloseAction, WritingSavesAtOnceAndKeepsOtherSettings) {
  const struct {
    bool quit;
    std::string_view stored;
  } cases[] = {{true, "quit"}, {false, "tray"}};
  for (const auto& c : cases) {
    FakeStoreFacility stores;
    stores.files[std::string(settings_file)] = Json::object({{"theme", "dark"}});
    write_close_action(stores, c.quit);
    EXPECT_EQ(stores.saves, std::vector<std::string>{std::string(settings_file)});
    EXPECT_EQ(stores.files[std::string(settings_file)],
              Json::object({{"theme", "dark"}, {"closeAction", c.stored}}));
    EXPECT_EQ(close_action_is_quit(stores), c.quit);
  }
}

// The value stays in the opened store after the failed save, and a later read through the same
// facility finds it there, though no file exists.
TEST(CloseAction, AChoiceThatCouldNotBeSavedStillHoldsForThisRun) {
  FakeStoreFacility stores;
  stores.fail_save = true;
  write_close_action(stores, true);
  EXPECT_TRUE(stores.files.empty());
  EXPECT_TRUE(close_action_is_quit(stores));
}

// The file says quit on purpose, so a tray answer proves that the failed open decided it. The
// write is dropped without a save, leaving the file as it was.
TEST(CloseAction, AStoreThatCannotOpenReadsAsTrayAndTakesNoWrite) {
  FakeStoreFacility stores;
  stores.files[std::string(settings_file)] = Json::object({{"closeAction", "quit"}});
  stores.fail_open = true;
  EXPECT_FALSE(close_action_is_quit(stores));
  write_close_action(stores, false);
  EXPECT_TRUE(stores.saves.empty());
  EXPECT_EQ(stores.files[std::string(settings_file)]["closeAction"], "quit");
}

}  // namespace
}  // namespace vt
