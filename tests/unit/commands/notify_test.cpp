/*
 * Checks how notification texts are cut, which address a notification leaves behind and when
 * regaining focus opens that address. The fixture passes desktop_notify a chosen time point, the
 * outcome is kept in program->notification, and apply_focus_rule later decides from that record
 * whether the main window navigates. Because time is a parameter, the two-minute rule is tested
 * without waiting. The record and the fake window keep their state between steps, so a test sets
 * focus and visibility before it sends the notification that depends on them.
 */
#include "src/commands/notify.hpp"
#include "src/commands/code_points.hpp"
#include "src/window/window_events.hpp"
#include "tests/unit/commands/command_test_support.hpp"

namespace vt {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

// Builds texts of an exact character count. A multi-byte piece is repeated whole, so 121 rocket
// emoji give 484 bytes but 121 characters.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i)
    out += piece;
  return out;
}

// The limit counts code points: 120 emoji occupy 480 bytes and pass unchanged, while the 121st is
// dropped whole and not split. Ill-formed bytes are replaced as part of the cut, and each
// replacement uses up one character of the limit. So "ab" plus a truncated sequence gives just
// "ab" at limit 2 and "ab" plus U+FFFD at limit 3.
TEST(CutToCodePoints, CountsCharactersNotBytes) {
  const std::string emoji = "\xF0\x9F\x9A\x80";  // U+1F680, four bytes, one character
  const struct {
    std::string text;
    std::size_t limit;
    std::string cut;
  } cases[] = {
      {repeat("a", 121), 120, repeat("a", 120)},
      {repeat("a", 120), 120, repeat("a", 120)},
      {repeat(emoji, 120), 120, repeat(emoji, 120)},
      {repeat(emoji, 121), 120, repeat(emoji, 120)},
      {repeat("\u00c4", 401), 400, repeat("\u00c4", 400)},
      {"", 120, ""},
      {"  a  ", 120, "  a  "},  // not trimmed
      {"ab\xF0\x9F\x9A\x80"
       "cd",
       3, "ab\xF0\x9F\x9A\x80"},
      // Ill-formed input: each maximal ill-formed subpart is one U+FFFD, one character.
      {"a\xFF"
       "b",
       3,
       "a\xEF\xBF\xBD"
       "b"},
      {"a\xF0\x9F\x9A"
       "b",
       3,
       "a\xEF\xBF\xBD"
       "b"},                                               // truncated sequence
      {"\xED\xA0\x80", 5, repeat("\xEF\xBF\xBD", 3)},      // encoded surrogate
      {"\xC0\xAF", 5, repeat("\xEF\xBF\xBD", 2)},          // overlong
      {"\xF4\x90\x80\x80", 5, repeat("\xEF\xBF\xBD", 4)},  // above U+10FFFF
      {"ab\xF0\x9F", 2, "ab"},
      {"ab\xF0\x9F", 3, "ab\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cut_to_code_points(c.text, c.limit), c.cut) << c.text.size() << " bytes";
  }
}

class Notify : public CommandTest {
 protected:
  // Origin of the simulated time line. Notifications and focus gains are placed relative to it, so
  // the real clock plays no part in the age of a record.
  const Clock::time_point t0{};

  // Calls desktop_notify directly, because the test has to choose the time. The callback writes to
  // a local by reference, so the answer must arrive before this function returns. A missing answer
  // is reported with EXPECT, as gtest's ASSERT cannot be used in a function that returns a value,
  // and is then passed on as an error.
  shell::CommandResult notify(std::string_view title, std::string_view body,
                              std::optional<std::string> url, Clock::time_point at) {
    std::optional<shell::CommandResult> answer;
    desktop_notify(desktop.app, title, body, url, at,
                   [&answer](shell::CommandResult r) { answer = std::move(r); });
    EXPECT_TRUE(answer) << "no answer";
    return answer ? std::move(*answer) : std::unexpected(std::string("no answer"));
  }

  // The user brings the window back `after` the notification.
  void focus(Clock::duration after) {
    // The window state is set before the rule runs, so the rule meets a window that is already
    // focused and visible.
    main_window.focused = true;
    main_window.visible = true;
    apply_focus_rule(desktop.app, *program, t0 + after);
  }

  // Copies the record while holding its lock, so that a test compares one consistent snapshot and
  // keeps no reference into the shared program state.
  NotificationTarget record() {
    std::lock_guard lock(program->notification_lock);
    return program->notification;
  }
};

TEST_F(Notify, ShowsTitleAndBodyCutToTheirLimits) {
  const std::string title_121 = repeat("t", 121);
  // Each "ü" takes two bytes: 802 bytes go in and 800 are expected back, which a limit counted in
  // bytes would not give.
  const std::string body_401 = repeat("\u00fc", 401);
  ASSERT_TRUE(call("desktop_notify", Json{{"title", title_121}, {"body", body_401}}.dump()));
  ASSERT_TRUE(call("desktop_notify", R"({"title": "", "body": ""})"));
  ASSERT_EQ(desktop.notifier.shown.size(), 2u);
  EXPECT_EQ(desktop.notifier.shown[0].title, repeat("t", 120));
  EXPECT_EQ(desktop.notifier.shown[0].body, repeat("\u00fc", 400));
  EXPECT_EQ(desktop.notifier.shown[1].title, "");
  EXPECT_EQ(desktop.notifier.shown[1].body, "");
}

// An address that is not kept is no error: the notification is still shown, the answer is null and
// the record is renewed with an empty target. Kept addresses are stored parsed, which is why the
// upper-case scheme and host come back in lower case.
TEST_F(Notify, KeepsOnlyAddressesThePolicyKeepsInTheWindow) {
  const struct {
    std::optional<std::string> url;
    std::optional<std::string_view> kept;
  } cases[] = {
      {"https://www.vantiro.example/operator/n/1", "https://www.vantiro.example/operator/n/1"},
      {"HTTPS://WWW.VANTIRO.EXAMPLE/operator", "https://www.vantiro.example/operator"},
      {"https://vantiro.example/login", "https://vantiro.example/login"},
      {"https://elsewhere.example/operator", std::nullopt},
      {"https://www.vantiro.example/auth/desktop/start", std::nullopt},
      {"https://www.vantiro.example/", std::nullopt},
      {"http://www.vantiro.example/operator", std::nullopt},
      {"mailto:ops@vantiro.example", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"data:text/html,<script>alert(1)</script>", std::nullopt},
      {"about:blank", std::nullopt},
      {"blob:https://www.vantiro.example/1", std::nullopt},
      {"vantiro-ops-app://app.localhost/?to=javascript:alert(1)", std::nullopt},
      {"/operator", std::nullopt},
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto answer = notify("t", "b", c.url, t0);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->is_null());
    const NotificationTarget r = record();
    EXPECT_EQ(r.target ? std::optional(std::string(r.target->href())) : std::nullopt,
              c.kept ? std::optional(std::string(*c.kept)) : std::nullopt)
        << c.url.value_or("(none)");
    EXPECT_EQ(r.shown_at, t0);
  }
}

// Being in front takes both focus and visibility; either one alone gives false.
TEST_F(Notify, RecordsWhetherTheWindowWasInFront) {
  const struct {
    bool focused, visible, fail_queries;
    bool in_front;
  } cases[] = {
      {true, true, false, true},    {true, false, false, false}, {false, true, false, false},
      {false, false, false, false}, {true, true, true, false},  // unanswered questions count as no
  };
  for (const auto& c : cases) {
    main_window.focused = c.focused;
    main_window.visible = c.visible;
    main_window.fail_queries = c.fail_queries;
    ASSERT_TRUE(notify("t", "b", std::nullopt, t0));
    EXPECT_EQ(record().window_was_in_front, c.in_front) << c.focused << c.visible << c.fail_queries;
  }
  // The last case leaves focused and visible set, so once the queries answer again, the missing
  // window is what makes the result false.
  main_window.fail_queries = false;
  desktop.windows.windows.clear();
  ASSERT_TRUE(notify("t", "b", std::nullopt, t0));
  EXPECT_FALSE(record().window_was_in_front);
}

// The limit itself is excluded: 119 seconds still navigates, 120 does not.
TEST_F(Notify, FocusWithinTwoMinutesOpensTheAddressOnce) {
  const std::string target = "https://www.vantiro.example/operator/flights/42";
  const struct {
    Clock::duration after;
    std::size_t navigations;
  } cases[] = {
      {seconds(30), 1},
      {seconds(119), 1},
      {seconds(120), 0},
      {seconds(121), 0},
  };
  for (const auto& c : cases) {
    main_window.navigations.clear();
    main_window.focused = false;
    main_window.visible = false;  // hidden in the tray
    ASSERT_TRUE(notify("t", "b", target, t0));
    focus(c.after);
    // For the 30-second case this second gain comes at 31 seconds, well inside the limit, so the
    // single navigation shows that the first gain used the record up and not that it had expired.
    focus(c.after + seconds(1));  // a further focus gain never navigates
    EXPECT_EQ(main_window.navigations.size(), c.navigations) << c.after.count();
    if (c.navigations) {
      EXPECT_EQ(main_window.navigations[0], target);
    }
  }
}

// The user already saw this notification, so losing focus and regaining it 5 seconds later must
// not navigate, although the address is valid and recent.
TEST_F(Notify, AWindowInFrontUsesTheNotificationUp) {
  main_window.focused = true;
  main_window.visible = true;
  ASSERT_TRUE(notify("t", "b", "https://www.vantiro.example/operator/n/1", t0));
  main_window.focused = false;
  focus(seconds(5));
  EXPECT_TRUE(main_window.navigations.empty());
}

// The focus gain comes 10 seconds after the first notification, which alone would have navigated.
// The second one replaced the whole record, including its target.
TEST_F(Notify, ALaterNotificationWithoutAddressDiscardsTheEarlierOne) {
  main_window.focused = false;
  ASSERT_TRUE(notify("t", "b", "https://www.vantiro.example/operator/n/1", t0));
  ASSERT_TRUE(notify("t", "b", std::nullopt, t0 + seconds(1)));
  focus(seconds(10));
  EXPECT_TRUE(main_window.navigations.empty());
}

// The record changes only when the notification was shown. The failed one at 50 seconds leaves
// shown_at at t0, and the focus gain at 60 seconds opens n/1 and not n/2.
TEST_F(Notify, AFailedNotificationLeavesTheEarlierRecordArmed) {
  main_window.focused = false;
  ASSERT_TRUE(notify("t", "b", "https://www.vantiro.example/operator/n/1", t0));
  desktop.notifier.fail = "GDBus.Error:org.freedesktop.Notifications.MaxNotificationsExceeded";
  auto answer = notify("t", "b", "https://www.vantiro.example/operator/n/2", t0 + seconds(50));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "GDBus.Error:org.freedesktop.Notifications.MaxNotificationsExceeded");
  EXPECT_EQ(record().shown_at, t0);
  focus(seconds(60));
  EXPECT_EQ(main_window.navigations,
            std::vector<std::string>{"https://www.vantiro.example/operator/n/1"});
}

// The order of the calls is part of the expectation: the window is unminimized and shown before it
// is given focus.
TEST_F(Notify, ClickingANotificationBringsTheWindowForward) {
  attach_notification_activation(desktop.app);
  main_window.visible = false;
  main_window.minimized = true;
  desktop.notifier.click();
  EXPECT_EQ(main_window.calls, (std::vector<std::string>{"unminimize", "show", "focus"}));
}

}  // namespace
}  // namespace vt
