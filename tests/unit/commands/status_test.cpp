/*
 * Checks the status line and tooltip in the tray and the count badge on the main window. The pure
 * functions status_text and tooltip_text are tested first; the fixture tests then send commands
 * and read the results from the fake tray and window. The status line is reached through the
 * handles in program->tray and the tooltip through the icon named "main", so each can be missing
 * or fail without stopping the other.
 */
#include "src/commands/status.hpp"
#include "tests/unit/commands/command_test_support.hpp"

namespace vt {
namespace {

// Offline with nothing pending drops the count altogether, while online with nothing pending has a
// text of its own. The noun does not change for a count of 1, and the largest 32-bit value must
// print as unsigned, not as -1.
TEST(StatusText, FollowsOnlineAndPending) {
  const struct {
    bool online;
    std::uint32_t pending;
    std::string_view text;
  } cases[] = {
      {true, 0, "Online · alles abgeglichen"},
      {true, 1, "Online · gleicht 1 Änderungen ab"},
      {true, 2, "Online · gleicht 2 Änderungen ab"},
      {true, 4294967295, "Online · gleicht 4294967295 Änderungen ab"},
      {false, 0, "Offline"},
      {false, 1, "Offline · 1 Änderungen warten"},
      {false, 1000, "Offline · 1000 Änderungen warten"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(status_text(c.online, c.pending), c.text) << c.online << " " << c.pending;
  }
  // The texts are UTF-8: the middle dot and the "Ä" are two bytes each.
  EXPECT_EQ(status_text(false, 3), "Offline \xC2\xB7 3 \xC3\x84nderungen warten");
}

// An unread count of zero looks the same as no count, so "0 neu" does not appear.
TEST(TooltipText, PutsTheUnreadCountInFrontOfTheStatus) {
  const struct {
    std::optional<std::uint32_t> unread;
    std::string_view tooltip;
  } cases[] = {
      {std::nullopt, "Vantiro Ops · Offline"},
      {0, "Vantiro Ops · Offline"},
      {1, "Vantiro Ops · 1 neu · Offline"},
      {4294967295, "Vantiro Ops · 4294967295 neu · Offline"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tooltip_text("Offline", c.unread), c.tooltip);
}

class Status : public CommandTest {};

// Each call replaces both texts completely. The fourth case sends no unread count, and the "1 neu"
// of the case before it has to disappear.
TEST_F(Status, ShowsTheStatusInTheTrayItemAndTheTooltip) {
  auto& icon = build_tray();
  const struct {
    std::string_view args, status, tooltip;
  } cases[] = {
      {R"({"online": true, "pending": 0})", "Online · alles abgeglichen",
       "Vantiro Ops · Online · alles abgeglichen"},
      {R"({"online": true, "pending": 2, "unread": 5})", "Online · gleicht 2 Änderungen ab",
       "Vantiro Ops · 5 neu · Online · gleicht 2 Änderungen ab"},
      {R"({"online": false, "pending": 0, "unread": 1})", "Offline",
       "Vantiro Ops · 1 neu · Offline"},
      // Nothing of the previous call survives.
      {R"({"online": false, "pending": 1})", "Offline · 1 Änderungen warten",
       "Vantiro Ops · Offline · 1 Änderungen warten"},
      {R"({"online": false, "pending": 0, "unread": 0})", "Offline", "Vantiro Ops · Offline"},
  };
  for (const auto& c : cases) {
    auto answer = call("desktop_status", c.args);
    ASSERT_TRUE(answer) << c.args;
    EXPECT_TRUE(answer->is_null());
    EXPECT_EQ(icon.find("status")->text, c.status) << c.args;
    EXPECT_EQ(icon.tooltip, c.tooltip) << c.args;
  }
  EXPECT_FALSE(icon.find("status")->enabled);  // only its text changes
}

// The arguments are validated as a whole before anything is shown. In the last case online and
// pending are valid and just the fractional unread count is wrong, yet neither text moves.
TEST_F(Status, ARejectedCallChangesNeitherText) {
  auto& icon = build_tray();
  ASSERT_TRUE(call("desktop_status", R"({"online": true, "pending": 3})"));
  for (std::string_view args : {R"({"online": false})", R"({"online": false, "pending": -1})",
                                R"({"online": false, "pending": 0, "unread": 1.5})"}) {
    EXPECT_FALSE(call("desktop_status", args)) << args;
    EXPECT_EQ(icon.find("status")->text, "Online · gleicht 3 Änderungen ab") << args;
    EXPECT_EQ(icon.tooltip, "Vantiro Ops · Online · gleicht 3 Änderungen ab") << args;
  }
}

TEST_F(Status, EachHalfWorksWithoutTheOther) {
  // The icon exists but the menu handles are not recorded yet: the tooltip still changes.
  auto& icon = build_tray();
  // Drops the recorded handles while the icon stays registered, so the status item keeps its
  // initial text.
  program->tray.clear();
  ASSERT_TRUE(call("desktop_status", R"({"online": false, "pending": 0})"));
  EXPECT_EQ(icon.tooltip, "Vantiro Ops · Offline");
  EXPECT_EQ(icon.find("status")->text, "Verbinde \u2026");

  // The handles are there but no icon "main" answers: the status line still changes.
  program->tray.fill(TrayHandles{icon.find("status"), nullptr, nullptr, nullptr});
  // Moving the icon out of the map keeps it alive, so the reference taken above can still be read
  // after the map is cleared.
  auto owned = std::move(desktop.tray.icons["main"]);
  desktop.tray.icons.clear();
  ASSERT_TRUE(call("desktop_status", R"({"online": true, "pending": 0})"));
  EXPECT_EQ(icon.find("status")->text, "Online · alles abgeglichen");
  // Still the text of the first call, because no icon was found for the second.
  EXPECT_EQ(icon.tooltip, "Vantiro Ops · Offline");
}

TEST_F(Status, FailuresOfTheTrayAreSwallowed) {
  auto& icon = build_tray();
  icon.find("status")->fail = true;
  icon.fail_tooltip = true;
  auto answer = call("desktop_status", R"({"online": true, "pending": 0})");
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->is_null());
}

// The second app has no tray facility but manages the same program, so the status item is reached
// through the shared handles while the tooltip keeps its initial text.
TEST_F(Status, ADesktopWithoutATrayFacilityStillAnswers) {
  shell::App bare(desktop.context,
                  {&desktop.windows, &desktop.opener, &desktop.stores, &desktop.autostart,
                   &desktop.notifier, &desktop.credentials, nullptr},
                  desktop.runtime, [](int) {});
  bare.state().manage(program);
  auto& icon = build_tray();
  // Called directly, so that the command runs on the bare app and not on the fixture's own.
  auto answer = desktop_status(bare, false, 2, 1);
  ASSERT_TRUE(answer);
  EXPECT_EQ(icon.find("status")->text, "Offline · 2 Änderungen warten");
  EXPECT_EQ(icon.tooltip, "Vantiro Ops");
}

// Zero removes the badge, which the window holds as an empty optional and not as the number 0.
TEST_F(Status, BadgeShowsPositiveCountsAndRemovesItForZero) {
  ASSERT_TRUE(call("desktop_badge", R"({"count": 7})"));
  EXPECT_EQ(main_window.badge, 7u);
  ASSERT_TRUE(call("desktop_badge", R"({"count": 0})"));
  EXPECT_EQ(main_window.badge, std::nullopt);
  ASSERT_TRUE(call("desktop_badge", R"({"count": 4294967295})"));
  EXPECT_EQ(main_window.badge, 4294967295u);

  // Neither a badge that cannot be set nor a missing window is reported; the caller gets null in
  // both cases.
  main_window.fail_badge = true;
  auto failed = call("desktop_badge", R"({"count": 3})");
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->is_null());

  desktop.windows.windows.clear();
  auto no_window = call("desktop_badge", R"({"count": 3})");
  ASSERT_TRUE(no_window);
  EXPECT_TRUE(no_window->is_null());
}

}  // namespace
}  // namespace vt
