// The page's three update commands and the view of the update state they answer with.
#pragma once

#include "shell/app.hpp"
#include "shell/command.hpp"

namespace vt {

// {"channel", "current", "checking", "lastCheckMs", "lastError", "readyVersion"} in this
// order, copied under the lock and serialised after it is released.
Json update_state_view(shell::App& app);

shell::CommandResult desktop_update_state(shell::App& app);

// Runs a check on a worker and answers with the view after it; when another check runs, the
// answer comes at once with "checking" true.
void desktop_update_check(shell::App& app, shell::Responder respond);

// Installs the ready update on a worker, so the window and the page's other calls go on while
// the installer works; on success the page is answered null and the application restarts.
void desktop_update_install(shell::App& app, shell::Responder respond);

}  // namespace vt
