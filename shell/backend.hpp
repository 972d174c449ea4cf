// The seam to a platform backend: the facilities, windows and event loop the launcher
// (shell/launcher.hpp) asks for, in the order it asks. Each backend implements it in its own
// folder and defines make_backend there; the program and the launcher name no platform type.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/command.hpp"
#include "shell/context/plugin_settings.hpp"
#include "shell/navigation_rule.hpp"
#include "shell/startup_timings.hpp"

namespace vt::shell {

struct BackendOptions {
  const AppConfig* config = nullptr;        // names and variant, known from the start
  std::vector<std::string> autostart_args;  // what start at login launches the program with
  unsigned window_state_kinds = 0;          // StateFlags to save and restore
  std::span<const std::uint8_t> icon_png;   // the application icon, for tray pictures
  // The host of the first page: looked up ahead, which starts the engine's network side early.
  std::string start_host;
  // What the navigation rule needs, for an engine process of the backend's own.
  NavigationHosts navigation;
  // Set when the start-up steps are to be timed; printed once the first page has loaded.
  StartupTimings* timings = nullptr;
};

// What the event loop tells the launcher, on the main thread.
struct LoopEvents {
  // This copy is the one that runs, with its command line (program path first). An error
  // ends the loop, and run() answers it.
  std::function<std::expected<void, std::string>(const std::vector<std::string>& args)> primary;
  // A later launch handed over its arguments (program path first) and working directory.
  std::function<void(const std::vector<std::string>& args, const std::string& cwd)> second_launch;
  // The loop is ending: background work is to stop.
  std::function<void()> ending;
};

// Every object a factory makes stays the backend's, until release().
class Backend {
 public:
  virtual ~Backend() = default;

  // Runs the event loop until the application ends: the single-instance check first, then
  // `events`. Answers the exit status, or the error that stopped start-up (no window is left
  // behind then). A later launch hands its arguments to the running copy and answers 0.
  [[nodiscard]] virtual std::expected<int, std::string> run(int argc, char** argv,
                                                            LoopEvents events) = 0;
  // Reads the application icon for the context; called on the context thread.
  [[nodiscard]] virtual IconDecoder icon_decoder() = 0;
  // Queues work for the main thread's event loop; callable from any thread.
  [[nodiscard]] virtual AsyncRuntime::Poster main_thread_poster() = 0;
  // The program's own file, resolved at start: an update replaces the file behind it.
  [[nodiscard]] virtual std::string program_path(const std::vector<std::string>& args) = 0;

  // Primary start-up, called by the launcher in this order.
  // The web engine first, so that its own processes start while the facilities are made.
  virtual void start_engine(const AppContext& context, const std::string& program) = 0;
  [[nodiscard]] virtual DeepLink* deep_link(const AppContext& context,
                                            const DeepLinkSettings& settings,
                                            const std::vector<std::string>& args,
                                            const std::string& program, AsyncRuntime& runtime) = 0;
  virtual void window_state(const AppContext& context) = 0;
  [[nodiscard]] virtual Notifier* notifier(const AppContext& context) = 0;
  [[nodiscard]] virtual SystemOpener* opener() = 0;
  [[nodiscard]] virtual StoreFacility* stores(const AppContext& context) = 0;
  [[nodiscard]] virtual Autostart* autostart(const AppContext& context,
                                             const std::string& program) = 0;
  [[nodiscard]] virtual UpdaterFacility* updater(const AppContext& context,
                                                 UpdaterSettings settings,
                                                 AsyncRuntime& runtime) = 0;
  [[nodiscard]] virtual CredentialStore* credentials() = 0;
  [[nodiscard]] virtual TrayFacility* tray(AsyncRuntime& runtime) = 0;
  // Windows carry every command call of their pages to `calls`; they use the notifier and
  // opener made above for what every browser window does.
  [[nodiscard]] virtual WindowFacility* windows(const AppContext& context,
                                                const PageCallHandler* calls, Notifier* notifier,
                                                SystemOpener* opener) = 0;
  // Windows made during start-up appear only once it has succeeded: a failed start shows
  // nothing.
  virtual void show_windows() = 0;

  // Ends the event loop with `code` through its normal exit path.
  virtual void request_exit(int code) = 0;
  // Drops every facility once run() has answered and the application is gone.
  virtual void release() = 0;
  // Replaces this process with `program`, given `args` (program path first). Answers only
  // when that fails, after saying so on the standard error stream.
  virtual void restart(const std::string& program, const std::vector<std::string>& args) = 0;
};

// The backend of this build, ready for run(). Called before any other thread starts: it may
// set the environment the platform's libraries read.
[[nodiscard]] std::unique_ptr<Backend> make_backend(const BackendOptions& options);

}  // namespace vt::shell
