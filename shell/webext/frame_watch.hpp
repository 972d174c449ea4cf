// Inside the web process: tells the window when a page gets a frame of another origin than its
// main frame's. Only this process sees which frame a document is in; the window needs it to
// tell whether a data: download (which names no maker) can only come from the page itself.
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace vt::shell::webext {

void watch_frames(WebKitWebExtension* extension);

}  // namespace vt::shell::webext
