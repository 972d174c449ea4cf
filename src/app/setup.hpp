// The setup step: the main window and everything that hangs off it, in order.
#pragma once

#include <expected>
#include <string>

#include "shell/app.hpp"
#include "shell/startup_timings.hpp"
#include "src/state/launch.hpp"

namespace vt {

inline constexpr int main_window_width = 1440;
inline constexpr int main_window_height = 900;
inline constexpr int main_window_min_width = 960;
inline constexpr int main_window_min_height = 600;

// `timings` (may be nullptr) gets the time of each part.
std::expected<void, std::string> run_setup(shell::App& app, const LaunchOptions& launch,
                                           shell::StartupTimings* timings = nullptr);

}  // namespace vt
