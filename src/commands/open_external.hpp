// desktop_open_external: an https, mailto or tel address handed to the desktop's handler.
#pragma once

#include <string_view>

#include "shell/app.hpp"
#include "shell/command.hpp"

namespace vt {

// "invalid_url" unless `url` is an absolute URL, "scheme_not_allowed" unless its scheme is
// https, mailto or tel; otherwise opens its serialised form (a mail address without the
// attachments it asks for) and answers null whatever the opener reports. Service addresses open
// outside too: the window is never navigated.
shell::CommandResult desktop_open_external(shell::App& app, std::string_view url);

}  // namespace vt
