// A running application made of in-memory facilities, for the program's unit tests.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "shell/app.hpp"
#include "tests/fakes/fake_autostart.hpp"
#include "tests/fakes/fake_credentials.hpp"
#include "tests/fakes/fake_deep_link.hpp"
#include "tests/fakes/fake_notifier.hpp"
#include "tests/fakes/fake_opener.hpp"
#include "tests/fakes/fake_store.hpp"
#include "tests/fakes/fake_tray.hpp"
#include "tests/fakes/fake_updater.hpp"
#include "tests/fakes/fake_windows.hpp"

namespace vt::fakes {

struct FakeDesktop {
  FakeWindowFacility windows;
  FakeOpener opener;
  FakeStoreFacility stores;
  FakeAutostart autostart;
  FakeNotifier notifier;
  FakeCredentialStore credentials;
  FakeTrayFacility tray;
  FakeDeepLink deep_link;
  FakeUpdaterFacility updater;
  std::mutex posted_lock;                     // workers post too
  std::vector<std::function<void()>> posted;  // work handed to the "main thread"
  shell::AsyncRuntime runtime{[this](std::function<void()> fn) {
    std::lock_guard lock(posted_lock);
    posted.push_back(std::move(fn));
  }};
  AppContext context;
  std::optional<int> exit_code;
  bool restarted = false;
  shell::App app;

  // `real_updater`, when given, takes the place of the scripted one.
  explicit FakeDesktop(const AppConfig& config, shell::UpdaterFacility* real_updater = nullptr)
      : context{&config, {}, {}, {}, {}},
        app(
            context,
            {&windows, &opener, &stores, &autostart, &notifier, &credentials, &tray, &deep_link,
             real_updater ? real_updater : &updater},
            runtime, [this](int code) { exit_code = code; }, [this] { restarted = true; }) {}
  // Background tasks refer to the app: they end before it goes.
  ~FakeDesktop() { runtime.shutdown(); }
  FakeDesktop(const FakeDesktop&) = delete;
  FakeDesktop& operator=(const FakeDesktop&) = delete;

  // Runs what was handed to the main thread, in order.
  void run_posted() {
    std::vector<std::function<void()>> work;
    {
      std::lock_guard lock(posted_lock);
      work.swap(posted);
    }
    for (auto& fn : work)
      fn();
  }
};

}  // namespace vt::fakes
