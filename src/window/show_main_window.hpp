// Brings the main window to the front: un-minimise, show, focus; errors are ignored.
#pragma once

#include <string_view>

#include "shell/app.hpp"

namespace vt {

inline constexpr std::string_view main_window_label = "main";

void show_main_window(shell::App& app);

}  // namespace vt
