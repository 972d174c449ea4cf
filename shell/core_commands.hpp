// The shell's read-only interface for local pages: application and calling-window facts.
#pragma once

#include <string_view>

#include "shell/app.hpp"
#include "shell/command.hpp"

namespace vt::shell {

// Answers the "plugin:app|…" and "plugin:window|…" key `key` through `respond`, at once; the
// window keys describe the calling window, `window_label`. Answers false without responding
// when the key is none of them (the bridge then rejects the call as not found). Which pages
// may call these is the permission tables' business, not this function's.
bool dispatch_core_command(App& app, std::string_view key, std::string_view window_label,
                           Responder respond);

}  // namespace vt::shell
