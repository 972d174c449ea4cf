// desktop_status and desktop_badge: the page's connection state in the tray, its unread
// count on the window's launcher entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shell/app.hpp"
#include "shell/command.hpp"

namespace vt {

// "Online · alles abgeglichen", "Online · gleicht 3 Änderungen ab", "Offline",
// "Offline · 3 Änderungen warten".
std::string status_text(bool online, std::uint32_t pending);

// "Vantiro Ops · <status>", with "<unread> neu · " before the status when unread > 0.
std::string tooltip_text(std::string_view status, std::optional<std::uint32_t> unread);

// Shows the status in the tray's status item and the tray icon's tooltip; either may be
// missing. Always answers null.
shell::CommandResult desktop_status(shell::App& app, bool online, std::uint32_t pending,
                                    std::optional<std::uint32_t> unread);

// Sets the main window's badge to `count`, or removes it for 0. Always answers null.
shell::CommandResult desktop_badge(shell::App& app, std::uint32_t count);

}  // namespace vt
