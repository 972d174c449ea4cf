// WebKit's web-process sandbox: pages, and every frame in them, run in a bubblewrap
// container that sees only what WebKit mounts, so a renderer bug reached from a page does
// not reach the user's files.
#pragma once

#include <webkit2/webkit2.h>

#include <expected>
#include <string>

namespace vt::shell::gtk {

// Whether the sandbox can start here: bubblewrap and xdg-dbus-proxy are on PATH, and a trial
// bubblewrap run with new namespaces succeeds (containers often forbid them). The error
// says what is missing.
std::expected<void, std::string> probe_web_sandbox();

// Turns the sandbox on for `context` when the probe passes, with `extension_dir` (may be
// empty) mounted read-only so that the web-process extension still loads in it; otherwise
// prints one note on stderr and starts without it. Call before the context's first view.
void enable_web_sandbox(WebKitWebContext* context, const std::string& extension_dir);

}  // namespace vt::shell::gtk
