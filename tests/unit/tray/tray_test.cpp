#include <gtest/gtest.h>

#include "src/settings/close_action.hpp"
#include "src/state/program_record.hpp"
#include "src/tray/tray_menu.hpp"
#include "src/updater/updater_state.hpp"
#include "tests/fakes/fake_desktop.hpp"

namespace vt {
namespace {

class Tray : public ::testing::Test {
 protected:
  fakes::FakeDesktop desktop{app_config()};
  ProgramRecord program{*url::Url::parse("https://www.vantiro.example/")};

  fakes::FakeTrayIcon& build() {
    EXPECT_TRUE(build_tray(desktop.app, program));
    return *desktop.tray.find("main");
  }
  bool keep_checked() { return desktop.tray.find("main")->find("keep")->checked; }
  bool autostart_checked() { return desktop.tray.find("main")->find("autostart")->checked; }
};

TEST_F(Tray, HasTheEightEntriesInOrder) {
  auto& icon = build();
  EXPECT_EQ(icon.options.tooltip, "Vantiro Ops");
  EXPECT_TRUE(icon.options.menu_on_left_click);
  using K = shell::MenuEntry::Kind;
  const struct {
    K kind;
    std::string_view id, label;
    bool enabled;
  } expected[] = {
      {K::plain, "open", "Vantiro Ops öffnen", true},
      {K::plain, "status", "Verbinde …", false},
      {K::separator, "", "", true},
      {K::check, "keep", "Beim Schließen in der Menüleiste bleiben", true},
      {K::check, "autostart", "Mit dem Rechner starten", true},
      {K::plain, "update", "Nach Updates suchen", true},
      {K::separator, "", "", true},
      {K::plain, "quit", "Vantiro Ops beenden", true},
  };
  ASSERT_EQ(icon.options.menu.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& e = icon.options.menu[i];
    EXPECT_EQ(e.kind, expected[i].kind) << i;
    EXPECT_EQ(e.id, expected[i].id) << i;
    EXPECT_EQ(e.label, expected[i].label) << i;
    EXPECT_EQ(e.enabled, expected[i].enabled) << i;
  }
  // The live items are the menu's own.
  ASSERT_TRUE(program.tray.filled());
  program.tray.show_status("Online");
  EXPECT_EQ(icon.find("status")->text, "Online");
  program.tray.show_update_ready("Neu starten");
  EXPECT_EQ(icon.find("update")->text, "Neu starten");
  EXPECT_TRUE(icon.find("update")->enabled);
}

TEST_F(Tray, InitialCheckMarksFollowTheSettings) {
  const struct {
    std::optional<bool> quit;  // nullopt: no settings file
    bool autostart_on, autostart_fails, keep, autostart;
  } cases[] = {
      {std::nullopt, false, false, true, false},
      {false, true, false, true, true},
      {true, true, false, false, true},
      {true, true, true, false, false},  // a failed query counts as off
  };
  for (const auto& c : cases) {
    fakes::FakeDesktop d{app_config()};
    if (c.quit) write_close_action(d.stores, *c.quit);
    d.autostart.enabled = c.autostart_on;
    d.autostart.fail_query = c.autostart_fails;
    ProgramRecord s{*url::Url::parse("https://www.vantiro.example/")};
    ASSERT_TRUE(build_tray(d.app, s));
    EXPECT_EQ(d.tray.find("main")->find("keep")->checked, c.keep);
    EXPECT_EQ(d.tray.find("main")->find("autostart")->checked, c.autostart);
  }
}

TEST_F(Tray, AFailingTrayFailsTheBuildAndLeavesNoHandles) {
  desktop.tray.fail_create = "no tray";
  auto result = build_tray(desktop.app, program);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "no tray");
  EXPECT_FALSE(program.tray.filled());
}

TEST_F(Tray, KeepTogglesTheCloseActionAndItsMark) {
  auto& icon = build();
  icon.click("keep");
  EXPECT_TRUE(close_action_is_quit(desktop.stores));
  EXPECT_FALSE(keep_checked());
  icon.find("keep")->checked = true;  // whatever the click did to the mark, it is set again
  icon.click("keep");
  EXPECT_FALSE(close_action_is_quit(desktop.stores));
  EXPECT_TRUE(keep_checked());
  EXPECT_EQ(desktop.stores.files["settings.json"], (Json{{"closeAction", "tray"}}));
}

TEST_F(Tray, AutostartTogglesAndAsksAgainForTheMark) {
  auto& icon = build();
  icon.click("autostart");
  EXPECT_TRUE(desktop.autostart.enabled);
  EXPECT_TRUE(autostart_checked());
  icon.click("autostart");
  EXPECT_FALSE(desktop.autostart.enabled);
  EXPECT_FALSE(autostart_checked());

  // A failed query before the change means "turn it on"; when the change fails too, the
  // second query (also failing) leaves the mark at the target state.
  desktop.autostart.fail_query = true;
  desktop.autostart.fail_change = true;
  icon.click("autostart");
  EXPECT_FALSE(desktop.autostart.enabled);
  EXPECT_TRUE(autostart_checked());
}

TEST_F(Tray, OpenQuitAndTheRestOfTheMenu) {
  // With update state present, a click that wrongly started a check would be counted.
  desktop.app.state().manage(std::make_shared<UpdaterState>());
  auto& icon = build();
  shell::WindowOptions main;
  main.label = "main";
  ASSERT_TRUE(desktop.windows.create(std::move(main)));
  auto& window = *desktop.windows.find("main");
  window.visible = false;
  icon.click("open");
  EXPECT_EQ(window.calls, (std::vector<std::string>{"unminimize", "show", "focus"}));

  // The status line only informs; an id the menu does not have is no command either. The
  // "update" entry starts a check: the updater's tests cover it.
  window.calls.clear();
  icon.click("status");
  icon.click("Quit");
  desktop.runtime.shutdown();  // waits for anything the clicks may have started
  desktop.run_posted();
  EXPECT_TRUE(window.calls.empty());
  EXPECT_TRUE(window.navigations.empty());
  EXPECT_TRUE(desktop.stores.saves.empty());
  EXPECT_FALSE(desktop.autostart.enabled);
  EXPECT_EQ(desktop.updater.checks, 0);
  EXPECT_TRUE(desktop.notifier.shown.empty());
  EXPECT_FALSE(desktop.exit_code);
  icon.click("quit");
  EXPECT_EQ(desktop.exit_code, 0);
}

}  // namespace
}  // namespace vt
