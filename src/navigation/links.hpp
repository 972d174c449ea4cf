// Links of the program's scheme ("vantiro-ops://open?path=…", "vantiro-ops://auth?link=…")
// and the hand-over from a later launch.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.hpp"

namespace vt {

inline constexpr std::string_view link_scheme = "vantiro-ops";

// The text unchanged when it is a plain path (no "//" start, no backslash) of the operator
// area (is_operator_path), otherwise nothing.
std::optional<std::string> sanitize_operator_path(std::string_view path);

// The page a link leads to on the service, or nothing for an unusable link.
std::optional<url::Url> link_target(std::string_view link, const url::Url& base_url);

// Opens a link's page in the main window and brings the window forward; drops unusable
// links without a word (and without bringing the window forward).
void handle_link(shell::App& app, std::string_view link);

// Setup: register the scheme, handle the start links, listen for links that arrive later.
void set_up_link_handover(shell::App& app);

// A later launch: the facility's hand-over, the program's own look at the arguments, then
// the main window to the front.
void on_second_launch(shell::App& app, const std::vector<std::string>& args,
                      const std::string& cwd);

}  // namespace vt
