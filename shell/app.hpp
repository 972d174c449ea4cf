// The running application as the program sees it: context, shared records, facilities.
#pragma once

#include <functional>

#include "shell/context/app_context.hpp"
#include "shell/facilities/autostart.hpp"
#include "shell/facilities/credentials.hpp"
#include "shell/facilities/deep_link.hpp"
#include "shell/facilities/notifier.hpp"
#include "shell/facilities/opener.hpp"
#include "shell/facilities/store.hpp"
#include "shell/facilities/tray.hpp"
#include "shell/facilities/updater.hpp"
#include "shell/facilities/window.hpp"
#include "shell/runtime.hpp"
#include "shell/state_registry.hpp"

namespace vt::shell {

// Who runs where. The main thread runs start-up, the backend's event loop, every window,
// tray, navigation and link handler, and every page call but desktop_update_check. Worker
// threads (AsyncRuntime::spawn) run the update loop and update checks; the context is built
// on a thread of its own with an 8 MiB stack before the loop starts. Each shared record has
// one mutex; none is held across a wait or together with another. Workers hand UI changes to
// the main thread (AsyncRuntime::post_to_main); page answers and tray changes made from a
// worker are carried there by the backend (run_on_main).
//
// Facilities are owned by the backend that made them; the App only refers to them.
struct Facilities {
  WindowFacility* windows = nullptr;
  SystemOpener* opener = nullptr;
  StoreFacility* stores = nullptr;
  Autostart* autostart = nullptr;
  Notifier* notifier = nullptr;
  CredentialStore* credentials = nullptr;
  TrayFacility* tray = nullptr;
  DeepLink* deep_link = nullptr;  // nullptr when the facility is not running
  UpdaterFacility* updater = nullptr;
};

class App {
 public:
  App(const AppContext& context, Facilities facilities, AsyncRuntime& runtime,
      std::function<void(int)> exit, std::function<void()> restart = {})
      : context_(context),
        facilities_(facilities),
        runtime_(runtime),
        exit_(std::move(exit)),
        restart_(std::move(restart)) {}

  const AppContext& context() const { return context_; }
  StateRegistry& state() { return state_; }
  AsyncRuntime& runtime() { return runtime_; }

  WindowFacility& windows() { return *facilities_.windows; }
  SystemOpener& opener() { return *facilities_.opener; }
  StoreFacility& stores() { return *facilities_.stores; }
  Autostart& autostart() { return *facilities_.autostart; }
  Notifier& notifier() { return *facilities_.notifier; }
  CredentialStore& credentials() { return *facilities_.credentials; }
  TrayFacility& tray() { return *facilities_.tray; }
  DeepLink* deep_link() { return facilities_.deep_link; }
  UpdaterFacility* updater() { return facilities_.updater; }  // nullptr: no updater here
  // Until a desktop offers a tray there is none to ask; tray() needs one.
  bool has_tray() const { return facilities_.tray != nullptr; }

  // Ends the process through the event loop's normal exit path.
  void exit(int code) { exit_(code); }
  // Ends the process like exit(0), then starts the program again (its new version after an
  // update) with the same arguments. Falls back to a plain exit where restarting is unknown.
  void restart() { restart_ ? restart_() : exit_(0); }

 private:
  const AppContext& context_;
  Facilities facilities_;
  AsyncRuntime& runtime_;
  std::function<void(int)> exit_;
  std::function<void()> restart_;
  StateRegistry state_;
};

}  // namespace vt::shell
