// The program has no download interface: nothing a page, a frame or a link asks for is saved.
#pragma once

#include <webkit2/webkit2.h>

namespace vt::shell::gtk {

// Cancels every download of `context` as it starts, before it has a destination, so no
// file is created. Responses the window would save are dropped earlier (the window's
// response decision); this catches what starts as a download without one, such as a link
// with a "download" attribute.
void refuse_downloads(WebKitWebContext* context);

}  // namespace vt::shell::gtk
