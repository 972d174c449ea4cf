// The keys of the shell's read-only interface for local pages; the table that answers them
// and the permissions that grant them are both made from these.
#pragma once

#include <array>
#include <string_view>

namespace vt::shell::core_keys {

// Every key of the shell's own interface starts with it; the program's commands never do.
inline constexpr std::string_view prefix = "plugin:";

inline constexpr std::string_view app_name = "plugin:app|name";
inline constexpr std::string_view app_version = "plugin:app|version";
inline constexpr std::string_view app_identifier = "plugin:app|identifier";
inline constexpr std::string_view window_title = "plugin:window|title";
inline constexpr std::string_view window_is_visible = "plugin:window|is_visible";
inline constexpr std::string_view window_is_focused = "plugin:window|is_focused";
inline constexpr std::string_view window_inner_size = "plugin:window|inner_size";

inline constexpr std::array<std::string_view, 3> app{app_name, app_version, app_identifier};
inline constexpr std::array<std::string_view, 4> window{window_title, window_is_visible,
                                                        window_is_focused, window_inner_size};

}  // namespace vt::shell::core_keys
