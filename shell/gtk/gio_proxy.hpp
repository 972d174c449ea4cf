// The desktop's proxy for an address, through GIO's default proxy resolver (the desktop's
// proxy settings, a PAC file or the proxy environment variables, whichever the desktop uses).
#pragma once

#include <string>
#include <string_view>

namespace vt::shell::gtk {

// The first proxy the resolver names for `url`, "direct://" when none is needed, or "" when
// the lookup fails (the HTTP client's own rules apply then). May block on a PAC download: call
// it from a worker thread, never from the main loop.
std::string desktop_proxy_for(std::string_view url);

}  // namespace vt::shell::gtk
