// The count on the program's launcher entry, as docks and panels read it over D-Bus.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace vt::shell::gtk {

// Announces `count` (nullopt: none) for the program's desktop entry on `app`'s session bus.
// Without a listener the signal simply goes nowhere.
std::expected<void, std::string> set_launcher_count(GApplication* app,
                                                    std::optional<std::uint32_t> count);

}  // namespace vt::shell::gtk
