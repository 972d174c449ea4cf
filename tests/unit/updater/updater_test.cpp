// Update state, the check operation's outcomes, announcing, installing and the three commands,
// against a scripted updater.
#include <future>
#include <latch>
#include <thread>

#include "src/tray/tray_menu.hpp"
#include "src/updater/update_check.hpp"
#include "src/updater/update_commands.hpp"
#include "tests/unit/commands/command_test_support.hpp"

namespace vt {
namespace {

using fakes::FakeUpdaterFacility;

// Scripts a fake updater's answers, runs checks and installs against it, and compares the outcome
// in the state view, the tray entry, the notifier and the fake's own counters. A check runs on the
// calling thread, while an install command answers through a callback. In both cases the helpers
// then call run_posted(), because part of the effect, such as the restart, is queued and happens
// only when the test drains that queue. Answers stay scripted until a test replaces or resets
// them, so repeating check() offers the same version again.
class UpdaterTest : public CommandTest {
 protected:
  // Member initializers run before SetUp(), so the tray is already built when the UpdaterState is
  // put under management.
  fakes::FakeTrayIcon& tray = build_tray();
  fakes::FakeUpdaterFacility& updater = desktop.updater;

  void SetUp() override { desktop.app.state().manage(std::make_shared<UpdaterState>()); }

  Json view() { return update_state_view(desktop.app); }
  void check() {
    run_update_check(desktop.app);
    desktop.run_posted();
  }
  void announce(std::string version) {
    updater.check_answer = FakeUpdaterFacility::descriptor(std::move(version));
  }
  const fakes::FakeMenuItem& update_item() { return *tray.find("update"); }
  // The page's install answers from a worker; a restart it asks for is then run.
  shell::CommandResult install() {
    // Turns the callback into a blocking call: get() waits for the answer, and only then is the
    // queue drained, since a restart request may not have been posted before that.
    std::promise<shell::CommandResult> answer;
    // EXPECT rather than ASSERT, because googletest's ASSERT macros need a function that returns
    // void.
    EXPECT_TRUE(dispatch_command(desktop.app, "desktop_update_install", PlainJson::object(),
                                 [&](shell::CommandResult r) { answer.set_value(std::move(r)); }));
    shell::CommandResult result = answer.get_future().get();
    desktop.run_posted();
    return result;
  }
};

TEST_F(UpdaterTest, FreshViewHasSixMembersInOrder) {
  // Comparing the dumped text instead of the parsed value also pins the order of the members.
  EXPECT_EQ(view().dump(),
            R"({"channel":"download","current":"0.1.0","checking":false,"lastCheckMs":null,)"
            R"("lastError":null,"readyVersion":null})");
  EXPECT_EQ(call("desktop_update_state", "{}").value(), view());
}

TEST_F(UpdaterTest, NothingNewRecordsTheTimeOnly) {
  // Taken before the check, so it is a lower bound for the recorded time. A value in seconds would
  // be about a thousand times smaller and fail the comparison.
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  check();
  const Json v = view();
  // Stops the test here if the member is still null, as get() on a null value would throw. The
  // number must also be stored as unsigned, not merely be positive.
  ASSERT_TRUE(v["lastCheckMs"].is_number_unsigned());
  // Milliseconds, not seconds.
  EXPECT_GE(v["lastCheckMs"].get<std::int64_t>(), before);
  EXPECT_TRUE(v["lastError"].is_null());
  EXPECT_TRUE(v["readyVersion"].is_null());
  EXPECT_EQ(updater.downloads, 0);
  EXPECT_TRUE(desktop.notifier.shown.empty());
}

TEST_F(UpdaterTest, FailuresStayInLastErrorUntilTheNextCheck) {
  struct Case {
    const char* what;
    std::function<void(FakeUpdaterFacility&)> arrange;
    std::string error;
  };
  // One case for each stage that can fail: building the updater, asking for an update, and
  // downloading the one found. The last needs a valid descriptor first, or the download would not
  // be reached.
  const std::vector<Case> cases = {
      {"build", [](auto& u) { u.build_error = "Updater does not have any endpoints set."; },
       "Updater does not have any endpoints set."},
      {"check", [](auto& u) { u.check_answer = std::unexpected(std::string("tls failed")); },
       "tls failed"},
      {"download",
       [](auto& u) {
         u.check_answer = FakeUpdaterFacility::descriptor("0.2.0");
         u.download_answer =
             std::unexpected(std::string("Download request failed with status: 404 Not Found"));
       },
       "Download request failed with status: 404 Not Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The state and the fake are shared by all cases, so the script left by the previous one is
    // cleared before the next is arranged.
    updater.reset_answers();
    c.arrange(updater);
    check();
    EXPECT_EQ(view()["lastError"], c.error);
    EXPECT_FALSE(view()["lastCheckMs"].is_null());
    EXPECT_TRUE(desktop.notifier.shown.empty());
    // With the failure removed the second check succeeds, which is what clears lastError.
    updater.reset_answers();
    check();
    EXPECT_TRUE(view()["lastError"].is_null());
  }
}

TEST_F(UpdaterTest, ADownloadIsAnnouncedOncePerVersion) {
  announce("0.2.0");
  check();
  EXPECT_EQ(view()["readyVersion"], "0.2.0");
  EXPECT_EQ(update_item().text, "Neu starten: Version 0.2.0 installieren");
  EXPECT_TRUE(update_item().enabled);
  ASSERT_EQ(desktop.notifier.shown.size(), 1u);
  EXPECT_EQ(desktop.notifier.shown[0].title, "Update für Vantiro Ops bereit");
  EXPECT_EQ(desktop.notifier.shown[0].body,
            "Version 0.2.0 ist geladen. Neu starten, wenn es passt.");

  // The same version again: one check request, no download, no second notification.
  check();
  EXPECT_EQ(updater.checks, 2);
  // The offered version equals the ready one, so the second check ends before the download and the
  // count stays at 1.
  EXPECT_EQ(updater.downloads, 1);
  EXPECT_EQ(desktop.notifier.shown.size(), 1u);
  EXPECT_EQ(update_item().text, "Neu starten: Version 0.2.0 installieren");

  // A newer one replaces it and is announced.
  announce("0.3.0");
  // Bytes that differ from the fake's usual package, so the install below shows that the 0.3.0
  // download replaced the 0.2.0 one and not just its label.
  updater.download_answer = std::vector<std::uint8_t>{'n', 'e', 'w'};
  check();
  EXPECT_EQ(view()["readyVersion"], "0.3.0");
  EXPECT_EQ(update_item().text, "Neu starten: Version 0.3.0 installieren");
  ASSERT_EQ(desktop.notifier.shown.size(), 2u);
  EXPECT_EQ(desktop.notifier.shown[1].body,
            "Version 0.3.0 ist geladen. Neu starten, wenn es passt.");
  ASSERT_TRUE(install());
  EXPECT_EQ(updater.installed.back(), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
}

TEST_F(UpdaterTest, AFailedDownloadKeepsTheReadyUpdate) {
  announce("0.2.0");
  check();
  announce("0.3.0");
  updater.download_answer =
      std::unexpected(std::string("Download request failed with status: "
                                  "404 Not Found"));
  check();
  // The error and the ready version stand side by side: 0.3.0 failed to download, and 0.2.0 can
  // still be installed.
  EXPECT_EQ(view()["readyVersion"], "0.2.0");
  EXPECT_EQ(view()["lastError"], "Download request failed with status: 404 Not Found");
}

TEST_F(UpdaterTest, InstallTakesTheUpdateOutWhateverHappens) {
  EXPECT_EQ(install(), std::unexpected(std::string("no_update_ready")));

  announce("0.2.0");
  check();
  updater.install_answer = std::unexpected(std::string("The signature verification failed"));
  EXPECT_EQ(install(), std::unexpected(std::string("The signature verification failed")));
  EXPECT_TRUE(view()["readyVersion"].is_null());
  EXPECT_FALSE(desktop.restarted);
  // The failed attempt used up the ready update, so a second install finds nothing instead of
  // retrying the same package.
  EXPECT_EQ(install(), std::unexpected(std::string("no_update_ready")));

  // Downloaded again after the failed install: labelled again, not announced again.
  check();
  EXPECT_EQ(updater.downloads, 2);
  // The version last announced outlives the ready update, so downloading 0.2.0 a second time
  // raises downloads to 2 but leaves one notification.
  EXPECT_EQ(desktop.notifier.shown.size(), 1u);
  EXPECT_EQ(update_item().text, "Neu starten: Version 0.2.0 installieren");

  updater.install_answer = {};
  ASSERT_TRUE(install_ready_update(desktop.app));
  desktop.run_posted();
  EXPECT_TRUE(desktop.restarted);
  EXPECT_EQ(updater.installed.back(), (std::vector<std::uint8_t>{'p', 'k', 'g'}));
}

TEST_F(UpdaterTest, OnlyOneCheckRunsAtATime) {
  std::latch entered(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Runs inside the fake's check on the first thread: it signals that the check is under way, then
  // holds it there until the test releases it.
  updater.during_check = [&] {
    entered.count_down();
    released.wait();
  };
  std::thread first([&] { run_update_check(desktop.app); });
  // Without this wait the view could be read before the first check has set its flag.
  entered.wait();
  EXPECT_TRUE(view()["checking"].get<bool>());

  // A second check and the page's check answer at once, write nothing and send nothing.
  run_update_check(desktop.app);
  std::promise<shell::CommandResult> answer;
  ASSERT_TRUE(dispatch_command(desktop.app, "desktop_update_check", PlainJson::object(),
                               [&](shell::CommandResult r) { answer.set_value(std::move(r)); }));
  const Json during = answer.get_future().get().value();
  EXPECT_TRUE(during["checking"].get<bool>());
  EXPECT_TRUE(during["lastCheckMs"].is_null());
  EXPECT_EQ(updater.checks, 1);

  // Must come before join(), since the first thread is blocked on this promise and would never
  // end.
  release.set_value();
  first.join();
  EXPECT_FALSE(view()["checking"].get<bool>());
  EXPECT_EQ(updater.checks, 1);
}

TEST_F(UpdaterTest, ThePagesCheckAnswersWithTheViewAfterIt) {
  announce("0.2.0");
  std::promise<shell::CommandResult> answer;
  ASSERT_TRUE(dispatch_command(desktop.app, "desktop_update_check", PlainJson::object(),
                               [&](shell::CommandResult r) { answer.set_value(std::move(r)); }));
  // No run_posted() here: the answer already carries the finished state, which does not depend on
  // queued work.
  const Json after = answer.get_future().get().value();
  EXPECT_FALSE(after["checking"].get<bool>());
  EXPECT_EQ(after["readyVersion"], "0.2.0");
  EXPECT_TRUE(after["lastError"].is_null());
}

TEST_F(UpdaterTest, TheTrayEntryChecksOrInstalls) {
  // Nothing ready: a check in the background.
  on_tray_menu(desktop.app, *program, "update");
  desktop.runtime.shutdown();  // waits for the spawned check
  EXPECT_EQ(updater.checks, 1);
  EXPECT_FALSE(desktop.restarted);

  announce("0.2.0");
  check();
  on_tray_menu(desktop.app, *program, "update");
  // The package is installed within the menu call itself; only the restart waits for the queue.
  EXPECT_EQ(updater.installed.size(), 1u);
  desktop.run_posted();
  EXPECT_TRUE(desktop.restarted);
  // One check from the first menu click and one from check(). The second click installed and did
  // not check again.
  EXPECT_EQ(updater.checks, 2);
}

}  // namespace
}  // namespace vt
