// The page's way to the shell: window.__VT_OPS_IPC__.invoke(command, args) → Promise.
//
// A script message handler in the default world would be reachable from every frame, and
// WebKit does not tell the shell which frame sent a message. So the handler lives in an
// isolated script world that only the top frame gets, and a relay script in that world
// passes JSON strings between the page's `invoke` and the handler through document events.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string_view>

#include "shell/command.hpp"

namespace vt::shell::gtk {

// Asked for the origin of the page at the moment a call arrives, with the address the
// calling document showed when it made the call.
using OriginSource = std::function<const PageOrigin&(std::string_view current)>;

// Adds a script that runs in the top frame before the page's own scripts, in the page's
// world (`world` nullptr) or in the named isolated world.
void add_top_frame_script(WebKitUserContentManager* manager, const char* source,
                          const char* world = nullptr);

// Adds the scripts and the handler to the view's content manager, before its first load.
// Calls go to `handler` with `label` and the origin `origin_of` reports; `handler` must
// outlive the view.
void install_bridge(WebKitWebView* view, std::string label, OriginSource origin_of,
                    const PageCallHandler* handler);

}  // namespace vt::shell::gtk
