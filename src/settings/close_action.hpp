// What closing the main window does: quit the program, or hide it to the tray.
#pragma once

#include <string_view>

#include "shell/facilities/store.hpp"

namespace vt {

inline constexpr std::string_view settings_file = "settings.json";

// True only when the user chose to quit on close; anything unreadable means "tray".
bool close_action_is_quit(shell::StoreFacility& stores);

// Records the choice and saves it at once. Failures are dropped: the choice still holds
// for this run, and the next save of the store writes it.
void write_close_action(shell::StoreFacility& stores, bool quit);

}  // namespace vt
