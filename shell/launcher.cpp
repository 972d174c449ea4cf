#include "shell/launcher.hpp"

#include <memory>
#include <optional>
#include <utility>

namespace vt::shell {

namespace {

class Launcher {
 public:
  Launcher(ProgramParts parts, Backend& backend, ContextThread& context)
      : parts_(std::move(parts)), backend_(backend), context_(context) {}
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;
  ~Launcher() { end(); }

  LoopEvents events() {
    return {
        .primary = [this](const std::vector<std::string>& args) { return start_primary(args); },
        .second_launch =
            [this](const std::vector<std::string>& args, const std::string& cwd) {
              if (app_ && parts_.second_launch) parts_.second_launch(*app_, args, cwd);
            },
        .ending = [this] { stop_background_work(); },
    };
  }

  // Background work ends first, then the application, then the facilities it refers to.
  // Once.
  void end() {
    if (std::exchange(ended_, true)) return;
    stop_background_work();
    app_.reset();
    backend_.release();
    runtime_.reset();
  }

  // After end(), when the application asked for it: the program's (new) file, started again
  // with this run's arguments.
  void restart_if_asked() {
    if (restart_) backend_.restart(program_, args_);
  }

 private:
  void stop_background_work() {
    if (runtime_) runtime_->shutdown();
  }

  std::expected<void, std::string> start_primary(const std::vector<std::string>& args);

  ProgramParts parts_;
  Backend& backend_;
  ContextThread& context_;
  const BuiltContext* built_ = nullptr;  // once this copy is the primary one
  std::string program_;
  std::vector<std::string> args_;  // the primary's own command line
  std::unique_ptr<AsyncRuntime> runtime_;
  PageCallHandler page_calls_;
  std::unique_ptr<App> app_;
  bool restart_ = false;
  bool ended_ = false;
};

// Facilities in their fixed order: (single instance, settled before this runs,) deep link,
// window state, notifications, opener, stores, start at login, updater settings.
std::expected<void, std::string> Launcher::start_primary(const std::vector<std::string>& args) {
  StartupTimings* timings = parts_.backend.timings;
  {
    TimedStep step(timings, "waiting for the context");
    auto& ready = context_.wait();
    if (!ready) return std::unexpected(ready.error());
    built_ = &*ready;
  }
  const AppContext& ctx = built_->context;
  program_ = backend_.program_path(args);
  args_ = args;
  runtime_ = std::make_unique<AsyncRuntime>(backend_.main_thread_poster());

  {
    TimedStep step(timings, "web context, local scheme, network process start");
    backend_.start_engine(ctx, program_);
  }

  std::optional<PluginSettings> settings;
  {
    TimedStep step(timings, "plug-in settings");
    auto read = read_plugin_settings(ctx.plugins);
    if (!read) return std::unexpected(read.error());
    settings = std::move(*read);
  }
  Facilities facilities;
  facilities.deep_link = backend_.deep_link(ctx, settings->deep_link, args, program_, *runtime_);
  {
    TimedStep step(timings, "window-state read");
    backend_.window_state(ctx);
  }
  {
    TimedStep step(timings, "notification set-up");
    facilities.notifier = backend_.notifier(ctx);
  }
  facilities.opener = backend_.opener();
  facilities.stores = backend_.stores(ctx);
  facilities.autostart = backend_.autostart(ctx, program_);
  {
    TimedStep step(timings, "updater facility");
    facilities.updater = backend_.updater(ctx, std::move(settings->updater), *runtime_);
  }
  {
    TimedStep step(timings, "credentials and tray facility");
    facilities.credentials = backend_.credentials();
    facilities.tray = backend_.tray(*runtime_);
  }

  page_calls_ = [this](std::string_view label, const PageOrigin& origin, std::string_view key,
                       const CommandArgs& call_args, Responder respond) {
    if (!app_) return;
    route_page_call(*app_, built_->tables, parts_.commands, label, origin, key, call_args,
                    std::move(respond));
  };
  facilities.windows = backend_.windows(ctx, &page_calls_, facilities.notifier, facilities.opener);

  app_ = std::make_unique<App>(
      ctx, facilities, *runtime_, [this](int code) { backend_.request_exit(code); },
      [this] {
        restart_ = true;
        backend_.request_exit(0);
      });
  if (parts_.setup) {
    TimedStep step(timings, "setup step");
    if (auto done = parts_.setup(*app_); !done) return done;
  }
  backend_.show_windows();
  if (timings) timings->mark("windows shown; main loop");
  return {};
}

}  // namespace

std::expected<int, LaunchFailure> launch(int argc, char** argv, ProgramParts parts,
                                         std::unique_ptr<Backend> backend) {
  // The permission tables belong to the context: built once, with it, on its thread, while
  // the application registers and the toolkit starts.
  auto building = ContextThread::start(
      [build = parts.build_context, decode = backend->icon_decoder(),
       timings = parts.backend.timings]() -> std::expected<BuiltContext, std::string> {
        TimedStep step(timings, "context build", "vt-context");
        return build(decode);
      });
  if (!building) {
    return std::unexpected(LaunchFailure{LaunchFailure::Stage::context_thread, building.error()});
  }
  const std::unique_ptr<ContextThread> context = std::move(*building);

  std::expected<int, std::string> status;
  {
    Launcher launcher(std::move(parts), *backend, *context);
    status = backend->run(argc, argv, launcher.events());
    launcher.end();
    // Only once everything of this run is torn down and the window state is saved.
    if (status) launcher.restart_if_asked();
  }
  if (!status) return std::unexpected(LaunchFailure{LaunchFailure::Stage::start, status.error()});
  return *status;
}

}  // namespace vt::shell
