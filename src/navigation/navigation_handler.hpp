// The main window's navigation handler: the policy bound to the service host.
#pragma once

#include <string>

#include "shell/facilities/window.hpp"

namespace vt {

// Answers the policy's decision; the window carries it out (allow: it proceeds;
// open_external: it stays and hands the full URL text to the system opener; deny: it stays).
shell::NavigationHandler make_navigation_handler(std::string service_host);

}  // namespace vt
