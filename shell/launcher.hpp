// Start-up, platform-free: the context built on its thread, the backend's facilities made in
// their fixed order, the application, the program's setup step, the windows shown, the event
// loop, and the restart after an update. Page calls go through the permission check to the
// program's command handler.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/backend.hpp"
#include "shell/context_thread.hpp"
#include "shell/page_calls.hpp"

namespace vt::shell {

struct ProgramParts {
  BackendOptions backend;
  // Runs on the context thread while the backend starts, with the backend's icon decoder.
  std::function<std::expected<BuiltContext, std::string>(const IconDecoder&)> build_context;
  // Runs once all facilities are up, before the windows show; an error ends start-up.
  std::function<std::expected<void, std::string>(App&)> setup;
  // A later launch of the program: its arguments (program path first) and working directory.
  std::function<void(App&, const std::vector<std::string>&, const std::string&)> second_launch;
  // The program's commands, reached by the calls the permission tables admit.
  CommandHandler commands;
};

struct LaunchFailure {
  enum class Stage {
    context_thread,  // no thread for the context: nothing has started
    start,           // the context, a facility or the setup step failed
  };
  Stage stage;
  std::string diagnostic;
};

// Runs the program on `backend` (made with make_backend before any thread starts) until it
// ends; answers the process exit status. A later launch hands its arguments to the running
// copy and answers 0 without starting anything.
[[nodiscard]] std::expected<int, LaunchFailure> launch(int argc, char** argv, ProgramParts parts,
                                                       std::unique_ptr<Backend> backend);

}  // namespace vt::shell
