// Inside the web process: every document request of a page's main frame, first navigations
// and redirect hops alike, is put to a decision before it is sent.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include "shell/webext/request_policy.hpp"

namespace vt::shell::webext {

// Guards every page the extension sees. A refused or handed-out navigation is stopped
// cleanly (the page stays, no request leaves); a handed-out address goes to the window.
void install_guard(WebKitWebExtension* extension, RequestPolicy policy);

}  // namespace vt::shell::webext
