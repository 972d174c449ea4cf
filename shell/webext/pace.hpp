// The web process's allocator pace, as the window says whether it is shown (messages.hpp).
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace vt::shell::webext {

void install_pace(WebKitWebExtension* extension);

}  // namespace vt::shell::webext
