/*
 * Runs launch() with a backend made of fakes and reads the outcome from a list of recorded steps.
 * The backend's run() calls events.primary, in which the launcher builds the context, makes the
 * facilities and runs the setup; then it plays the test's own in_loop and reports the end. Release
 * and a possible restart follow after that. The recordings belong to the fixture, because launch()
 * takes the backend over.
 */
#include "shell/launcher.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "shell/acl/decision.hpp"
#include "tests/fakes/fake_autostart.hpp"
#include "tests/fakes/fake_credentials.hpp"
#include "tests/fakes/fake_deep_link.hpp"
#include "tests/fakes/fake_notifier.hpp"
#include "tests/fakes/fake_opener.hpp"
#include "tests/fakes/fake_store.hpp"
#include "tests/fakes/fake_tray.hpp"
#include "tests/fakes/fake_updater.hpp"
#include "tests/fakes/fake_windows.hpp"

namespace vt::shell {
namespace {

// The first argument deliberately differs from the path program_path gives, so a test can tell
// which of the two a restart uses.
const std::vector<std::string> primary_args{"/usr/bin/vantiro-ops", "--hidden"};

// A backend whose loop starts the primary at once, runs `in_loop`, and ends. It writes every
// step the launcher asks of it to `steps`.
class RecordingBackend final : public Backend {
 public:
  using Restart = std::optional<std::pair<std::string, std::vector<std::string>>>;
  // Both references point into the fixture, so what was recorded can still be read when the
  // backend is gone.
  RecordingBackend(std::vector<std::string>& steps, Restart& restarted)
      : steps_(steps), restarted_(restarted) {}

  // What a test does while the program is running: after a successful start and before the end is
  // reported. It may be left empty.
  std::function<void(LoopEvents&)> in_loop;
  // Set when the launcher asks for the windows, which happens before in_loop runs. Tests use it to
  // make calls as a page would.
  const PageCallHandler* page_calls = nullptr;

  std::expected<int, std::string> run(int, char**, LoopEvents events) override {
    steps_.push_back("loop");
    // A failed start returns its error at once, so neither in_loop nor events.ending is reached.
    if (auto started = events.primary(primary_args); !started) {
      return std::unexpected(started.error());
    }
    if (in_loop) in_loop(events);
    events.ending();
    // The code of the last exit request, or 0 when the loop ended without one.
    return exit_code_.value_or(0);
  }
  IconDecoder icon_decoder() override { return {}; }
  AsyncRuntime::Poster main_thread_poster() override {
    // Runs the function at once on the calling thread, as there is no real loop here to queue it
    // for.
    return [](std::function<void()> fn) { fn(); };
  }
  std::string program_path(const std::vector<std::string>&) override { return "/opt/vt/ops"; }
  void start_engine(const AppContext&, const std::string& program) override {
    steps_.push_back("engine for " + program);
  }
  DeepLink* deep_link(const AppContext&, const DeepLinkSettings&,
                      const std::vector<std::string>& args, const std::string&,
                      AsyncRuntime&) override {
    steps_.push_back("deep link with " + std::to_string(args.size()) + " arguments");
    return &deep_link_;
  }
  void window_state(const AppContext&) override { steps_.push_back("window state"); }
  Notifier* notifier(const AppContext&) override { return step("notifier", notifier_); }
  SystemOpener* opener() override { return step("opener", opener_); }
  StoreFacility* stores(const AppContext&) override { return step("stores", stores_); }
  Autostart* autostart(const AppContext&, const std::string&) override {
    return step("autostart", autostart_);
  }
  UpdaterFacility* updater(const AppContext&, UpdaterSettings, AsyncRuntime&) override {
    return step("updater", updater_);
  }
  CredentialStore* credentials() override { return step("credentials", credentials_); }
  TrayFacility* tray(AsyncRuntime&) override { return step("tray", tray_); }
  WindowFacility* windows(const AppContext&, const PageCallHandler* calls, Notifier* notifier,
                          SystemOpener* opener) override {
    // The windows must be given the very notifier and opener made earlier, which is why those two
    // come first in the order of steps.
    EXPECT_EQ(notifier, &notifier_);
    EXPECT_EQ(opener, &opener_);
    page_calls = calls;
    return step("windows", windows_);
  }
  void show_windows() override { steps_.push_back("windows shown"); }
  // Notes the code without interrupting anything; run() returns it after in_loop has finished.
  void request_exit(int code) override {
    steps_.push_back("exit " + std::to_string(code));
    exit_code_ = code;
  }
  void release() override { steps_.push_back("release"); }
  void restart(const std::string& program, const std::vector<std::string>& args) override {
    // Recorded as a step too, so that a test can check its place after the release.
    steps_.push_back("restart");
    restarted_.emplace(program, args);
  }

 private:
  template <class T>
  T* step(const char* name, T& made) {
    // Records the name and hands out the address of a member, so each facility lives as long as
    // the backend and the launcher does not own it.
    steps_.push_back(name);
    return &made;
  }

  std::vector<std::string>& steps_;
  Restart& restarted_;
  // Stays empty until an exit is requested.
  std::optional<int> exit_code_;
  fakes::FakeDeepLink deep_link_;
  fakes::FakeNotifier notifier_;
  fakes::FakeOpener opener_;
  fakes::FakeStoreFacility stores_;
  fakes::FakeAutostart autostart_;
  fakes::FakeUpdaterFacility updater_;
  fakes::FakeCredentialStore credentials_;
  fakes::FakeTrayFacility tray_;
  fakes::FakeWindowFacility windows_;
};

// Local pages of the window "main" may call "desktop_x".
PermissionTables local_grant() {
  PermissionTables tables;
  tables.allowed["desktop_x"].push_back({LocalPages{}, {"main"}, {"main"}});
  return tables;
}

class Launch : public ::testing::Test {
 protected:
  Launch() {
    auto made = std::make_unique<RecordingBackend>(steps, restarted);
    // Kept before ownership moves into `owned`, and from there into launch(), so that a test can
    // still set in_loop and read page_calls.
    backend = made.get();
    owned = std::move(made);
    // Takes no icons from the decoder, so the empty one from the backend is enough. A test can
    // replace this function before run() to make the context fail.
    parts.build_context = [](const IconDecoder&) -> std::expected<BuiltContext, std::string> {
      return BuiltContext{AppContext{&app_config(), {}, {}, {}, {}}, local_grant()};
    };
    parts.setup = [this](App& running) -> std::expected<void, std::string> {
      steps.push_back("setup");
      // Lets in_loop reach the running program to restart it or exit.
      app = &running;
      // Read when the setup runs, so a test may set a failure in it beforehand.
      return setup_result;
    };
  }

  // Works once per test, because `owned` is moved away.
  std::expected<int, LaunchFailure> run() { return launch(0, nullptr, parts, std::move(owned)); }

  std::vector<std::string> steps;
  RecordingBackend::Restart restarted;
  RecordingBackend* backend = nullptr;  // until run() ends
  std::unique_ptr<Backend> owned;
  ProgramParts parts;
  App* app = nullptr;
  // Starts out as success, which is what a default std::expected<void, ...> holds.
  std::expected<void, std::string> setup_result;
};

TEST_F(Launch, MakesTheFacilitiesInTheirOrderThenRunsTheSetupAndShowsTheWindows) {
  auto status = run();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  // The whole order is fixed here: the engine starts before any facility is made, the setup runs
  // when all of them exist, and the windows appear after it has succeeded.
  const std::vector<std::string> expected{"loop",
                                          "engine for /opt/vt/ops",
                                          "deep link with 2 arguments",
                                          "window state",
                                          "notifier",
                                          "opener",
                                          "stores",
                                          "autostart",
                                          "updater",
                                          "credentials",
                                          "tray",
                                          "windows",
                                          "setup",
                                          "windows shown",
                                          "release"};
  EXPECT_EQ(steps, expected);
}

TEST_F(Launch, FailuresEndStartUpWithTheirDiagnosticAndShowNothing) {
  setup_result = std::unexpected(std::string("no tray"));
  auto status = run();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().stage, LaunchFailure::Stage::start);
  EXPECT_EQ(status.error().diagnostic, "no tray");
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "windows shown"), 0);
  // The release comes last after a failure as well.
  EXPECT_EQ(steps.back(), "release");
}

TEST_F(Launch, AContextThatCannotBeBuiltEndsStartUpBeforeAnyFacility) {
  parts.build_context = [](const IconDecoder&) -> std::expected<BuiltContext, std::string> {
    return std::unexpected(std::string("plugins: expected an object"));
  };
  auto status = run();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().stage, LaunchFailure::Stage::start);
  EXPECT_EQ(status.error().diagnostic, "plugins: expected an object");
  // Not even the engine was started, so the context is built before it.
  EXPECT_EQ(steps, (std::vector<std::string>{"loop", "release"}));
}

// Three calls against one grant: desktop_x from "main" is allowed, desktop_y is granted to nobody,
// and desktop_x from "other" comes from a window the grant does not name. The two refused calls
// are answered with a text naming the command.
TEST_F(Launch, PageCallsPassThePermissionTablesBeforeTheProgramSeesThem) {
  std::vector<std::string> served;
  parts.commands = [&served](App&, std::string_view key, const CommandArgs&, Responder respond) {
    served.emplace_back(key);
    respond(Json("done"));
    return true;
  };
  std::vector<CommandResult> answers;
  backend->in_loop = [&](LoopEvents&) {
    const url::Url page = *url::Url::parse("vantiro-ops-app://app.localhost/");
    const PageOrigin local{true, page, page};
    const auto call = [&](std::string_view label, std::string_view key) {
      (*backend->page_calls)(label, local, key, CommandArgs{PlainJson::object()},
                             [&answers](CommandResult r) { answers.push_back(std::move(r)); });
    };
    call("main", "desktop_x");
    call("main", "desktop_y");
    call("other", "desktop_x");
  };
  ASSERT_TRUE(run());
  EXPECT_EQ(served, std::vector<std::string>{"desktop_x"});
  // Makes sure that the indexes below exist. The answers stand in the order of the calls, since
  // each one is given before the next call is made.
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0], CommandResult(Json("done")));
  EXPECT_EQ(answers[1], CommandResult(std::unexpected(std::string(not_allowed_text("desktop_y")))));
  EXPECT_EQ(answers[2], CommandResult(std::unexpected(std::string(not_allowed_text("desktop_x")))));
}

TEST_F(Launch, ASecondLaunchReachesTheRunningProgram) {
  std::vector<std::string> handed;
  parts.second_launch = [&handed](App&, const std::vector<std::string>& args,
                                  const std::string& cwd) {
    handed = args;
    // The working directory is appended to the arguments, so one comparison covers both.
    handed.push_back(cwd);
  };
  backend->in_loop = [](LoopEvents& events) {
    events.second_launch({"/usr/bin/vantiro-ops", "vantiro-ops://open"}, "/home/op");
  };
  ASSERT_TRUE(run());
  EXPECT_EQ(handed,
            (std::vector<std::string>{"/usr/bin/vantiro-ops", "vantiro-ops://open", "/home/op"}));
}

// The restart is carried out as an exit with code 0 followed, after the release, by the new start.
// It uses the path from program_path and passes on the arguments of the first start.
TEST_F(Launch, ARestartStartsTheProgramFileAgainOnceEverythingIsReleased) {
  backend->in_loop = [this](LoopEvents&) { app->restart(); };
  auto status = run();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  // Guards the step back by three from the end on the next line.
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(steps.end() - 3, steps.end()),
            (std::vector<std::string>{"exit 0", "release", "restart"}));
  ASSERT_TRUE(restarted);
  EXPECT_EQ(restarted->first, "/opt/vt/ops");
  EXPECT_EQ(restarted->second, primary_args);
}

// The code given to exit() becomes the result of launch(); a value other than 0 is still a normal
// end and not a launch failure.
TEST_F(Launch, AnExitDoesNotRestart) {
  backend->in_loop = [this](LoopEvents&) { app->exit(3); };
  auto status = run();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 3);
  EXPECT_FALSE(restarted);
}

}  // namespace
}  // namespace vt::shell
