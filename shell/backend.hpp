// The entry to a platform backend: it makes the application with its facilities, keeps one
// instance running and runs the event loop. Each backend defines run_backend in its own
// folder; the program names no platform type.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "shell/app.hpp"
#include "shell/command.hpp"
#include "shell/renderer_choice.hpp"
#include "shell/startup_timings.hpp"

namespace vt::shell {

struct BackendHooks {
  // Runs once all facilities are up, before the event loop; an error ends start-up.
  std::function<std::expected<void, std::string>(App&)> setup;
  // A later launch of the program: its arguments (program path first) and working
  // directory, delivered on the main thread of the running one.
  std::function<void(App&, const std::vector<std::string>&, const std::string&)> second_launch;
  // Every command call of a page, with the calling window's label and the page's origin;
  // the permission check is the hook's to make.
  std::function<void(App&, std::string_view label, const PageOrigin& origin, std::string_view key,
                     const CommandArgs& args, Responder respond)>
      page_call;
};

struct BackendOptions {
  const AppConfig* config = nullptr;  // names and variant, known from the start
  // The application context. It may still be in the making when the backend starts; this
  // waits for it, once this copy knows it is the one that runs. An error ends start-up.
  std::function<std::expected<const AppContext*, std::string>()> context;
  std::vector<std::string> autostart_args;  // what start at login launches the program with
  unsigned window_state_kinds = 0;          // StateFlags to save and restore
  std::span<const std::uint8_t> icon_png;   // the application icon, for tray pictures
  // Handed to the program's web-process extension when a web process starts.
  std::vector<std::pair<std::string, std::string>> web_extension_data;
  // The host of the first page: looked up ahead, which starts WebKit's network process early.
  std::string start_host;
  // Set when the start-up steps are to be timed; printed once the first page has loaded.
  StartupTimings* timings = nullptr;
};

// Picks WebKit's renderer for this machine (see shell/renderer_choice.hpp) and sets the
// environment for it. Call before any thread starts and before WebKit does.
Renderer prepare_renderer();

// Runs the application until it ends. Answers the process exit status, or the error that
// stopped start-up (no window is left behind then). A later launch hands its arguments to
// the running copy and answers 0 without starting anything else.
[[nodiscard]] std::expected<int, std::string> run_backend(int argc, char** argv,
                                                          const BackendOptions& options,
                                                          BackendHooks hooks);

}  // namespace vt::shell
