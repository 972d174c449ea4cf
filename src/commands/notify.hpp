// desktop_notify: a desktop notification whose address the window opens when the user comes
// back to it soon after.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "shell/app.hpp"
#include "shell/command.hpp"

namespace vt {

inline constexpr std::size_t notification_title_limit = 120;  // characters
inline constexpr std::size_t notification_body_limit = 400;   // characters

// Shows the notification and, once the service has taken it, records its address (kept only
// when it is absolute and the navigation policy keeps it in the window), `now`, and whether the
// main window was focused and visible then. A notification the service refuses, or does not
// take in time, answers its text and records nothing. The main thread goes on meanwhile.
void desktop_notify(shell::App& app, std::string_view title, std::string_view body,
                    const std::optional<std::string>& url,
                    std::chrono::steady_clock::time_point now, shell::Responder respond);

// Clicking one of the program's notifications brings the main window forward. Called once,
// by the setup step.
void attach_notification_activation(shell::App& app);

}  // namespace vt
