// The desktop commands the page may call, in one table: every list of their names (dispatch,
// permissions, grants) is made from it.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "src/commands/command_entry.hpp"
#include "src/commands/info.hpp"
#include "src/commands/notify.hpp"
#include "src/commands/offline_key.hpp"
#include "src/commands/open_external.hpp"
#include "src/commands/settings_set.hpp"
#include "src/commands/status.hpp"
#include "src/updater/update_commands.hpp"

namespace vt {

namespace command_body {
// The notification's time is when the page asked for it.
inline void notify_now(shell::App& app, std::string_view title, std::string_view body,
                       const std::optional<std::string>& url, shell::Responder respond) {
  desktop_notify(app, title, body, url, std::chrono::steady_clock::now(), std::move(respond));
}
}  // namespace command_body

// Name, body and argument keys in the order the page interface reads them.
inline constexpr CommandEntry command_table[] = {
    command<desktop_info>("desktop_info"),
    command<desktop_badge, "count">("desktop_badge"),
    command<desktop_status, "online", "pending", "unread">("desktop_status"),
    command<command_body::notify_now, "title", "body", "url">("desktop_notify"),
    command<desktop_offline_key>("desktop_offline_key"),
    command<desktop_open_external, "url">("desktop_open_external"),
    command<desktop_settings_set, "closeAction", "autostart">("desktop_settings_set"),
    command<desktop_update_state>("desktop_update_state"),
    command<desktop_update_check>("desktop_update_check"),
    command<desktop_update_install>("desktop_update_install"),
};

// The names in byte order, the order their permissions are listed in.
inline constexpr auto desktop_commands = [] {
  std::array<std::string_view, std::size(command_table)> names;
  std::ranges::transform(command_table, names.begin(), &CommandEntry::name);
  std::ranges::sort(names);
  return names;
}();

}  // namespace vt
