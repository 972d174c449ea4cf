// Inside the web process: tells the window when a page gets a frame of another origin than its
// main frame's, and keeps such frames from opening the print dialog. Only this process sees
// which frame a document is in; the window needs it to tell whether a data: download (which
// names no maker) can only come from the page itself.
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace vt::shell::webext {

void watch_frames(WebKitWebExtension* extension);

// A frame of the page asks for the document at `uri` (a first request or a redirect hop): one
// of another origin than the main frame's is reported like a frame seen by its script. A frame
// that runs no script is seen only so.
void note_frame_request(WebKitWebPage* page, const char* uri);

}  // namespace vt::shell::webext
