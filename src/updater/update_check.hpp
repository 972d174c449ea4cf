// The check operation, its announcement, the background loop and the install operation.
#pragma once

#include <string>

#include "shell/app.hpp"
#include "src/updater/updater_state.hpp"

namespace vt {

inline constexpr std::string_view update_ready_title = "Update für Vantiro Ops bereit";

std::string update_tray_label(std::string_view version);
std::string update_notification_body(std::string_view version);

// Creates the record in the state registry (once) and starts the background loop: a check at
// once, then one a configured period after each check ends.
void start_background_updater(shell::App& app);

// One check: claim, build, check, compare, download, record, announce. Returns at once when
// another check runs. Blocks its thread; run it on a worker.
void run_update_check(shell::App& app);

// Takes the ready update out and installs it; on success the restart is handed to the main
// thread and the result is of no further use to the caller. Errors: "no_update_ready", or the
// verification or installer text. Blocks while the installer works; any thread.
std::expected<void, std::string> install_ready_update(shell::App& app);

}  // namespace vt
