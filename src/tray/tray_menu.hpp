// The tray icon "main" with its eight-entry menu, and what its entries do.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shell/app.hpp"
#include "src/state/program_record.hpp"

namespace vt {

inline constexpr std::string_view tray_icon_id = "main";
inline constexpr std::string_view tray_tooltip = "Vantiro Ops";
inline constexpr std::string_view tray_connecting_label = "Verbinde \u2026";

// Builds the tray from the stored close action and the start-at-login state, then fills
// the TrayHandles of `program`. The first error ends the setup.
std::expected<void, std::string> build_tray(shell::App& app, ProgramRecord& program);

// The menu handler: "open", "keep", "autostart", "update", "quit"; other ids are ignored.
void on_tray_menu(shell::App& app, ProgramRecord& program, std::string_view id);

}  // namespace vt
