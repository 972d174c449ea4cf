// The main window's navigation handler: the policy's decision, carried out.
#pragma once

#include <string>

#include "shell/app.hpp"

namespace vt {

// allow: proceed. open_external: hand the full URL text to the system opener (its failure
// is ignored) and cancel. deny: cancel.
shell::NavigationHandler make_navigation_handler(shell::App& app, std::string service_host);

}  // namespace vt
