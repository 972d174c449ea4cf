#include "src/app/startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/backend.hpp"
#include "shell/files/window_state_file.hpp"
#include "shell/page_calls.hpp"
#include "shell/webext/messages.hpp"
#include "src/app/context_thread.hpp"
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
  std::optional<shell::StartupTimings> timings;
  if (shell::timings_requested(args, std::getenv("VTOPS_TIMINGS"))) timings.emplace();
  shell::StartupTimings* timed = timings ? &*timings : nullptr;

  // Before any thread starts: it sets the environment WebKit reads.
  const shell::Renderer renderer = shell::prepare_renderer();
  if (timed) timed->mark("renderer: " + std::string(shell::renderer_name(renderer)));

  auto start = work_out_start(config.variant.start_url, config.variant.default_start_url,
                              config.variant.default_service_host, args);
  if (!start) {
    std::fprintf(stderr, "%s\n", start.error().c_str());
    return 1;
  }

  // The permission tables belong to the context: built once, with it, on its thread, while
  // the application registers and the toolkit starts.
  std::optional<shell::PermissionTables> tables;
  auto building = ContextThread::start([&]() -> std::expected<AppContext, std::string> {
    shell::TimedStep step(timed, "context build", "vt-context");
    auto built = build_permission_tables(start->launch.start_url);
    if (!built) return std::unexpected(built.error());
    tables = std::move(*built);
    return build_app_context({config, embedded_assets(), embedded_icon_png(), system_icon_size});
  });
  if (!building) {
    std::fprintf(stderr, "%s\n", building.error().c_str());
    return 1;
  }
  std::unique_ptr<ContextThread> context_thread = std::move(*building);

  shell::BackendOptions options;
  options.config = &config;
  options.context = [&context_thread]() -> std::expected<const AppContext*, std::string> {
    auto& built = context_thread->wait();
    if (!built) return std::unexpected(built.error());
    return &*built;
  };
  options.autostart_args = {"--hidden"};
  options.window_state_kinds = shell::StateFlags::all;
  options.icon_png = embedded_icon_png();
  options.timings = timed;
  options.start_host = std::string(start->launch.start_url.hostname());
  options.web_extension_data = {
      {std::string(shell::webext::service_host_key), start->launch.service_host},
      {std::string(shell::webext::default_service_host_key),
       std::string(config.variant.default_service_host)},
      {std::string(shell::webext::bare_service_domain_key),
       std::string(config.variant.bare_service_domain)},
  };

  const LaunchOptions launch = start->launch;
  auto program_record = std::make_shared<ProgramRecord>(start->base_url);
  shell::BackendHooks hooks;
  hooks.setup = [&launch, program_record,
                 timed](shell::App& app) -> std::expected<void, std::string> {
    app.state().manage(program_record);
    if (auto done = run_setup(app, launch, timed); !done) return done;
    attach_notification_activation(app);
    return {};
  };
  hooks.page_call = [&tables](shell::App& app, std::string_view label,
                              const shell::PageOrigin& origin, std::string_view key,
                              const shell::CommandArgs& call_args, shell::Responder respond) {
    shell::route_page_call(app, *tables, dispatch_command, label, origin, key, call_args,
                           std::move(respond));
  };
  hooks.second_launch = on_second_launch;

  auto status = shell::run_backend(argc, argv, options, std::move(hooks));
  if (!status) {
    report_start_failure(status.error());
    return 1;
  }
  return *status;
}

}  // namespace vt
