/*
 * Drives the main window through a fake desktop, from its creation to closing, focusing and
 * showing. The fixture hands a shared ProgramRecord to the app state, and run_setup then creates
 * the window labelled "main". Tests fire events at that window and read back the calls, visibility
 * and navigations the fake recorded. Since the handlers work on the same record, tests can arm a
 * notification or reset a pending hide directly on it.
 */
#include <gtest/gtest.h>

#include "src/app/setup.hpp"
#include "src/settings/close_action.hpp"
#include "src/state/launch.hpp"
#include "src/state/program_record.hpp"
#include "src/window/show_main_window.hpp"
#include "src/window/window_events.hpp"
#include "tests/fakes/fake_desktop.hpp"
#include "tests/unit/release_variant.hpp"

namespace vt {
namespace {

using Kind = shell::WindowEvent::Kind;
using Clock = std::chrono::steady_clock;

class MainWindow : public ::testing::Test {
 protected:
  fakes::FakeDesktop desktop{app_config()};
  std::shared_ptr<ProgramRecord> program =
      std::make_shared<ProgramRecord>(*url::Url::parse("https://www.vantiro.example/"));

  fakes::FakeWindow& start(bool hidden = false) {
    desktop.app.state().manage(program);
    LaunchOptions launch{"www.vantiro.example",
                         *url::Url::parse("https://www.vantiro.example/operator"), hidden};
    EXPECT_TRUE(run_setup(desktop.app, launch));
    return *desktop.windows.find("main");
  }

  // Puts the record in the state of a shown notification, setting its three fields under one lock
  // so they change together. The time is a parameter, which lets a test choose the notification's
  // age without sleeping.
  void arm(std::string_view target, Clock::time_point at, bool in_front) {
    std::lock_guard lock(program->notification_lock);
    program->notification.target = url::Url::parse(target).value();
    program->notification.shown_at = at;
    program->notification.window_was_in_front = in_front;
  }
};

TEST_F(MainWindow, IsCreatedWithItsFixedAttributes) {
  auto& w = start();
  EXPECT_EQ(w.options.label, "main");
  EXPECT_EQ(w.options.title, "Vantiro Ops");
  EXPECT_EQ(w.options.url.href(), "https://www.vantiro.example/operator");
  EXPECT_EQ(w.options.width, 1440);
  EXPECT_EQ(w.options.height, 900);
  EXPECT_EQ(w.options.min_width, 960);
  EXPECT_EQ(w.options.min_height, 600);
  EXPECT_TRUE(w.options.visible);
  EXPECT_TRUE(w.options.offline_fallback);
  // ASSERT stops the test here when no script is present, because the next check indexes the
  // vector.
  ASSERT_EQ(w.options.init_scripts.size(), 1u);
  EXPECT_EQ(w.options.init_scripts[0],
            "window.__VT_OPS_DESKTOP__ = Object.freeze({ version: \"0.1.0\", platform: \"" +
                std::string(release::platform) + "\", channel: \"download\" });");
  // This is a second setup on the same desktop. The lookup by label has to return the new window,
  // as the first was created visible.
  EXPECT_FALSE(start(true).options.visible);
}

TEST_F(MainWindow, AWindowThatCannotBeCreatedFailsTheSetup) {
  desktop.windows.fail_create = "no web view";
  LaunchOptions launch{"www.vantiro.example", *url::Url::parse("https://www.vantiro.example/"),
                       false};
  auto result = run_setup(desktop.app, launch);
  // The error may only be read from a failed result, so a success must end the test here. The
  // window's own message is expected back unchanged.
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "no web view");
}

// The handler only answers: the window carries the decision out, so asking opens nothing.
TEST_F(MainWindow, NavigationHandlerAnswersThePolicyWithoutActing) {
  auto& w = start();
  using enum shell::NavigationDecision;
  // The host alone does not decide: /auth/desktop/start lies on the program's own host yet goes
  // outside, while /login stays in the window.
  const struct {
    std::string_view url;
    shell::NavigationDecision decision;
  } cases[] = {
      {"https://www.vantiro.example/operator/x", allow},
      {"https://www.vantiro.example/login", allow},
      {"https://elsewhere.example/", open_external},
      {"https://www.vantiro.example/auth/desktop/start", open_external},
      {"mailto:ops@vantiro.example", open_external},
      {"file:///etc/passwd", deny},
      {"vantiro-ops-app://app.localhost/?to=x", allow},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(w.options.navigation_handler(*url::Url::parse(c.url)), c.decision) << c.url;
  }
  EXPECT_TRUE(desktop.opener.opened.empty());
}

TEST_F(MainWindow, CloseHidesUnlessTheCloseActionIsQuit) {
  auto& w = start();
  // A false result means the handler held the close back and hid the window instead; true lets the
  // close go ahead and leaves visibility alone.
  EXPECT_FALSE(w.fire(Kind::close_requested));  // no settings file: "tray"
  EXPECT_FALSE(w.visible);

  // Values other than the exact stored word for quitting fall back to hiding, including a
  // capitalised "Quit" and non-strings. Visibility is set again each round, since the previous
  // close already hid the window and the check would otherwise prove nothing.
  for (const Json& value : {Json("tray"), Json("Quit"), Json(true), Json(1)}) {
    desktop.stores.open("settings.json").value()->set("closeAction", value);
    w.visible = true;
    EXPECT_FALSE(w.fire(Kind::close_requested)) << value.dump();
    EXPECT_FALSE(w.visible);
  }

  write_close_action(desktop.stores, true);
  w.visible = true;
  EXPECT_TRUE(w.fire(Kind::close_requested));
  EXPECT_TRUE(w.visible);

  // Quitting is still stored from the step above, so a false result shows that the failed read
  // decides, not the old value.
  desktop.stores.fail_open = true;  // unreadable settings count as "tray"
  EXPECT_FALSE(w.fire(Kind::close_requested));
}

TEST_F(MainWindow, WithoutATrayHostCloseMinimisesAndHidesOnceAHostAppears) {
  auto& w = start();
  fakes::FakeTrayIcon& tray = *desktop.tray.find("main");
  enum class Step { close, host_gone, host_back, focus };
  // A close without a host minimises, which leaves the window visible, and keeps a hide pending.
  // In the third row the returning host carries it out, giving "minimize" then "hide"; in the
  // fourth, the focus cancels it first.
  const struct {
    std::vector<Step> steps;
    std::vector<std::string> calls;
    bool visible;
  } cases[] = {
      {{Step::close}, {"hide"}, false},
      {{Step::host_gone, Step::close}, {"minimize"}, true},
      {{Step::host_gone, Step::close, Step::host_back}, {"minimize", "hide"}, false},
      // The user took the window back before a host came: it stays.
      {{Step::host_gone, Step::close, Step::focus, Step::host_back}, {"minimize"}, true},
      // Only the first appearance after a close hides.
      {{Step::host_gone, Step::close, Step::host_back, Step::host_gone, Step::host_back},
       {"minimize", "hide"},
       false},
      {{Step::host_gone, Step::host_back}, {}, true},
  };
  for (const auto& c : cases) {
    // The host comes back before the recorded calls are cleared, because a row can end with a hide
    // still pending. The second row does: restoring the host for the third then hides the window,
    // and the lines below wipe that trace.
    tray.set_host(true);
    w.calls.clear();
    w.visible = true;
    program->hide_when_tray_host_appears = false;
    for (Step step : c.steps) {
      switch (step) {
        case Step::close:
          EXPECT_FALSE(w.fire(Kind::close_requested));
          break;
        case Step::host_gone:
          tray.set_host(false);
          break;
        case Step::host_back:
          tray.set_host(true);
          break;
        case Step::focus:
          w.fire(Kind::focused);
          break;
      }
    }
    EXPECT_EQ(w.calls, c.calls) << c.steps.size();
    EXPECT_EQ(w.visible, c.visible) << c.steps.size();
  }
  // Closing with "quit" stored ends the program whether or not a host is there.
  write_close_action(desktop.stores, true);
  tray.set_host(false);
  EXPECT_TRUE(w.fire(Kind::close_requested));
}

TEST_F(MainWindow, FocusRuleOpensATargetOnceWithinTwoMinutes) {
  auto& w = start();
  const Clock::time_point t0{};
  // The age is counted in whole seconds and must be below 120. 119,999 ms truncates to 119 and
  // still opens the target, where rounding would give 120 and refuse it.
  const struct {
    std::chrono::milliseconds after;
    bool in_front;
    bool navigates;
  } cases[] = {
      {std::chrono::seconds(10), false, true},
      {std::chrono::milliseconds(119'999), false, true},  // 119 whole seconds
      {std::chrono::seconds(120), false, false},
      {std::chrono::seconds(121), false, false},
      {std::chrono::seconds(1), true, false},  // shown while the window was in front
  };
  for (const auto& c : cases) {
    w.navigations.clear();
    arm("https://www.vantiro.example/operator/n/1", t0, c.in_front);
    apply_focus_rule(desktop.app, *program, t0 + c.after);
    EXPECT_EQ(w.navigations.size(), c.navigates ? 1u : 0u) << c.after.count();
    // Whatever happened, the notification is used up.
    apply_focus_rule(desktop.app, *program, t0 + c.after);
    EXPECT_EQ(w.navigations.size(), c.navigates ? 1u : 0u) << c.after.count();
    // An empty shown_at marks the record as no longer armed, and this holds for refused
    // notifications as well as opened ones.
    EXPECT_FALSE(program->notification.shown_at);
  }
}

TEST_F(MainWindow, FocusRuleNeedsATargetAndAnArmedRecord) {
  auto& w = start();
  const Clock::time_point t0{};
  {
    std::lock_guard lock(program->notification_lock);
    program->notification = {std::nullopt, t0, false};  // a later notification without url
  }
  // Five seconds is within the limit and the window was not in front, so only the missing target
  // prevents the navigation.
  apply_focus_rule(desktop.app, *program, t0 + std::chrono::seconds(5));
  EXPECT_TRUE(w.navigations.empty());

  // A focus gain with nothing armed does nothing, and a late arming is not retroactive.
  apply_focus_rule(desktop.app, *program, t0);
  EXPECT_TRUE(w.navigations.empty());

  // Focus events reach the rule through the window's handler.
  arm("https://www.vantiro.example/operator/n/2", Clock::now(), false);
  // The handler takes the current time itself, so this notification is armed with Clock::now();
  // the fixed t0 could lie more than two minutes back.
  w.fire(Kind::focused);
  EXPECT_EQ(w.navigations, std::vector<std::string>{"https://www.vantiro.example/operator/n/2"});
  // Regaining focus must not open the target again, as the first focus gain used it up.
  w.fire(Kind::unfocused);
  w.fire(Kind::focused);
  EXPECT_EQ(w.navigations.size(), 1u);
}

TEST_F(MainWindow, ShowMainWindowRestoresShowsAndFocusesInOrder) {
  show_main_window(desktop.app);  // no window yet: nothing happens
  // Starting hidden and then marking the window minimised gives both the restore and the show
  // something to change.
  auto& w = start(true);
  w.minimized = true;
  show_main_window(desktop.app);
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(w.calls, (std::vector<std::string>{"unminimize", "show", "focus"}));
  EXPECT_TRUE(w.visible && w.focused && !w.minimized);
}

}  // namespace
}  // namespace vt
