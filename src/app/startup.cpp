#include "src/app/startup.hpp"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/backend.hpp"
#include "shell/linux/window_state_file.hpp"
#include "src/app/context_thread.hpp"
#include "src/app/launch.hpp"
#include "src/app/shell_record.hpp"
#include "src/window/setup.hpp"
#include "src/window/show_main_window.hpp"

namespace vt {

namespace {

// The desktop has no single standard icon size to ask; 0 makes the usual 32 pixels.
constexpr int system_icon_size = 0;

void report_start_failure(const std::string& diagnostic) {
  std::fprintf(stderr, "Vantiro Ops konnte nicht starten: %s\n", diagnostic.c_str());
}

void on_second_launch(shell::App& app, const std::vector<std::string>&, const std::string&) {
  show_main_window(app);
}

}  // namespace

int run_program(int argc, char** argv) {
  const AppConfig& config = app_config();
  const std::vector<std::string> args(argv, argv + argc);

  auto start = work_out_start(config.variant.start_url, config.variant.default_start_url,
                              config.variant.default_service_host, args);
  if (!start) {
    std::fprintf(stderr, "%s\n", start.error().c_str());
    return 1;
  }

  auto context = build_on_context_thread([&config] {
    return build_app_context({config, embedded_assets(), embedded_icon_png(), system_icon_size});
  });
  if (!context) {
    std::fprintf(stderr, "%s\n", context.error().c_str());
    return 1;
  }

  shell::gtk::BackendOptions options;
  options.context = &*context;
  options.autostart_args = {"--hidden"};
  options.window_state_kinds = shell::StateFlags::all;

  const LaunchOptions launch = start->launch;
  auto shell_record = std::make_shared<Shell>(start->base_url);
  shell::gtk::BackendHooks hooks;
  hooks.setup = [&launch, shell_record](shell::App& app) -> std::expected<void, std::string> {
    app.state().manage(shell_record);
    return run_setup(app, launch);
  };
  hooks.second_launch = on_second_launch;

  auto status = shell::gtk::run(argc, argv, options, std::move(hooks));
  if (!status) {
    report_start_failure(status.error());
    return 1;
  }
  return *status;
}

}  // namespace vt
