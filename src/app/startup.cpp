/*
 * Turns the command line into a running shell. The start address and launch options are worked out
 * first; then a `ProgramParts` value collects the backend options and the callbacks, and
 * `shell::launch` receives it together with the finished backend. A failure in either step is
 * printed to stderr and gives exit status 1; otherwise the value from `shell::launch` becomes the
 * exit status.
 */
#include "src/app/startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/files/window_state_file.hpp"
#include "shell/launcher.hpp"
#include "src/app/setup.hpp"
#include "src/commands/dispatcher.hpp"
#include "src/commands/notify.hpp"
#include "src/grants/program_grants.hpp"
#include "src/navigation/links.hpp"
#include "src/state/launch.hpp"
#include "src/state/program_record.hpp"

namespace vt {

namespace {

// The desktop has no single standard icon size to ask; 0 makes the usual 32 pixels.
constexpr int system_icon_size = 0;

void report_start_failure(const std::string& diagnostic) {
  std::fprintf(stderr, "Vantiro Ops konnte nicht starten: %s\n", diagnostic.c_str());
}

}  // namespace

int run_program(int argc, char** argv) {
  const AppConfig& config = app_config();
  const std::vector<std::string> args(argv, argv + argc);
  // The backend options and the setup callback both keep the pointer `timed`, which points into
  // this local, so `timings` must stay in place until `shell::launch` returns. The pointer is null
  // when no timing was requested.
  std::optional<shell::StartupTimings> timings;
  if (shell::timings_requested(args, std::getenv("VTOPS_TIMINGS"))) timings.emplace();
  shell::StartupTimings* timed = timings ? &*timings : nullptr;

  auto start = work_out_start(config.variant.start_url, config.variant.default_start_url,
                              config.variant.default_service_host, args);
  if (!start) {
    std::fprintf(stderr, "%s\n", start.error().c_str());
    return 1;
  }
  const LaunchOptions launch = start->launch;

  shell::ProgramParts parts;
  parts.backend.config = &config;
  parts.backend.autostart_args = {"--hidden"};
  parts.backend.window_state_kinds = shell::StateFlags::all;
  parts.backend.icon_png = embedded_icon_png();
  parts.backend.timings = timed;
  parts.backend.start_host = std::string(launch.start_url.hostname());
  parts.backend.navigation = {launch.service_host, std::string(config.variant.default_service_host),
                              std::string(config.variant.bare_service_domain)};
  // `config` is captured by reference and must outlive the callback; the start address is copied
  // into it.
  parts.build_context =
      [&config, start_url = launch.start_url](
          const IconDecoder& decode_icon) -> std::expected<shell::BuiltContext, std::string> {
    auto tables = build_permission_tables(start_url);
    if (!tables) return std::unexpected(tables.error());
    auto context = build_app_context(
        {config, embedded_assets(), embedded_icon_png(), system_icon_size, decode_icon});
    if (!context) return std::unexpected(context.error());
    return shell::BuiltContext{std::move(*context), std::move(*tables)};
  };
  auto program_record = std::make_shared<ProgramRecord>(start->base_url);
  parts.setup = [launch, program_record,
                 timed](shell::App& app) -> std::expected<void, std::string> {
    // The record is registered before `run_setup`, so code run there can already find it in the
    // state registry. `desktop_notify` looks it up the same way.
    app.state().manage(program_record);
    if (auto done = run_setup(app, launch, timed); !done) return done;
    // Reached only after a successful setup, because a click on a notification brings the main
    // window forward.
    attach_notification_activation(app);
    return {};
  };
  parts.second_launch = on_second_launch;
  parts.commands = dispatch_command;

  // The backend of this build, made before the context thread starts.
  std::unique_ptr<shell::Backend> backend = shell::make_backend(parts.backend);
  // `parts` is moved from here, so `make_backend` has to read `parts.backend` before this call.
  auto status = shell::launch(argc, argv, std::move(parts), std::move(backend));
  if (!status) {
    // A failure in this stage prints its diagnostic as it stands; the other stages get the
    // sentence from `report_start_failure` in front.
    if (status.error().stage == shell::LaunchFailure::Stage::context_thread) {
      std::fprintf(stderr, "%s\n", status.error().diagnostic.c_str());
    } else {
      report_start_failure(status.error().diagnostic);
    }
    return 1;
  }
  return *status;
}

}  // namespace vt
