/*
 * Brings the program up in order: main window, tray, link hand-over, background updater. A failure
 * of the window or the tray ends the set-up with its error, and the later steps do not run. The
 * context's config must be set, and the ProgramRecord placed in the app's state, before the call.
 */
#include "src/app/setup.hpp"

#include "src/navigation/links.hpp"
#include "src/navigation/navigation_handler.hpp"
#include "src/state/program_record.hpp"
#include "src/tray/tray_menu.hpp"
#include "src/updater/update_check.hpp"
#include "src/window/page_global.hpp"
#include "src/window/show_main_window.hpp"
#include "src/window/window_events.hpp"

namespace vt {

std::expected<void, std::string> run_setup(shell::App& app, const LaunchOptions& launch,
                                           shell::StartupTimings* timings) {
  const AppConfig& config = *app.context().config;

  shell::WindowOptions options;
  options.label = std::string(main_window_label);
  options.title = std::string(config.product_name);
  options.url = launch.start_url;
  options.width = main_window_width;
  options.height = main_window_height;
  options.min_width = main_window_min_width;
  options.min_height = main_window_min_height;
  // A hidden start still creates the window with its address.
  options.visible = !launch.start_hidden;
  options.init_scripts.push_back(
      page_global_script(config.version, config.variant.platform, config.variant.channel));
  options.navigation_handler = make_navigation_handler(launch.service_host);
  options.offline_fallback = true;

  {
    shell::TimedStep step(timings, "main window (page requested)");
    // The options are moved from here and must not be read afterwards.
    auto window = app.windows().create(std::move(options));
    if (!window) return std::unexpected(window.error());
    attach_main_window_events(app, **window);
  }

  // The tray takes the record by reference, so a null one has to stop here.
  ProgramRecord* program = app.state().get<ProgramRecord>();
  if (!program) return std::unexpected(std::string("the shared application record is missing"));
  {
    shell::TimedStep step(timings, "tray");
    if (auto tray = build_tray(app, *program); !tray) return tray;
  }
  {
    shell::TimedStep step(timings, "link hand-over (scheme registration check)");
    set_up_link_handover(app);
  }
  // Without a block of its own, this step lasts until the function returns.
  shell::TimedStep step(timings, "background updater start");
  start_background_updater(app);
  return {};
}

}  // namespace vt
