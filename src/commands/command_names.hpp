// The desktop commands the page may call: every list of them (dispatch table, permissions,
// grants) is made from these names.
#pragma once

#include <array>
#include <string_view>

namespace vt {

namespace command {
inline constexpr std::string_view badge = "desktop_badge";
inline constexpr std::string_view info = "desktop_info";
inline constexpr std::string_view notify = "desktop_notify";
inline constexpr std::string_view offline_key = "desktop_offline_key";
inline constexpr std::string_view open_external = "desktop_open_external";
inline constexpr std::string_view settings_set = "desktop_settings_set";
inline constexpr std::string_view status = "desktop_status";
inline constexpr std::string_view update_check = "desktop_update_check";
inline constexpr std::string_view update_install = "desktop_update_install";
inline constexpr std::string_view update_state = "desktop_update_state";
}  // namespace command

// In the order their permissions are listed.
inline constexpr std::array<std::string_view, 10> desktop_commands{
    command::badge,          command::info,         command::notify, command::offline_key,
    command::open_external,  command::settings_set, command::status, command::update_check,
    command::update_install, command::update_state,
};

}  // namespace vt
