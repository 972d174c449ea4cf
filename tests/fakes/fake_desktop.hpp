// A running application made of in-memory facilities, for the program's unit tests.
#pragma once

#include <functional>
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
  std::vector<std::function<void()>> posted;  // work handed to the "main thread"
  shell::AsyncRuntime runtime{
      [this](std::function<void()> fn) { posted.push_back(std::move(fn)); }};
  AppContext context;
  std::optional<int> exit_code;
  shell::App app;

  explicit FakeDesktop(const AppConfig& config)
      : context{&config, {}, {}, {}, {}},
        app(context,
            {&windows, &opener, &stores, &autostart, &notifier, &credentials, &tray, &deep_link},
            runtime, [this](int code) { exit_code = code; }) {}
};

}  // namespace vt::fakes
