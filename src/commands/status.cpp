/*
 * Turns the connection state passed in into one German text and shows it in the tray's status item
 * and, behind the unread count, in the icon's tooltip. The badge is a separate path that touches
 * only the main window. A target that is absent is skipped without an error.
 */
#include "src/commands/status.hpp"

#include "src/state/program_record.hpp"
#include "src/tray/tray_menu.hpp"
#include "src/window/show_main_window.hpp"

namespace vt {
namespace {

constexpr std::string_view separator = " · ";

}  // namespace

std::string status_text(bool online, std::uint32_t pending) {
  if (online) {
    if (pending == 0) return std::string("Online") + std::string(separator) + "alles abgeglichen";
    return std::string("Online") + std::string(separator) + "gleicht " + std::to_string(pending) +
           " Änderungen ab";
  }
  if (pending == 0) return "Offline";
  return std::string("Offline") + std::string(separator) + std::to_string(pending) +
         " Änderungen warten";
}

std::string tooltip_text(std::string_view status, std::optional<std::uint32_t> unread) {
  std::string out = std::string(tray_tooltip) + std::string(separator);
  // With 3 unread and the status "Offline", "3 neu · " goes in before "Offline"; an absent count
  // and a count of 0 both leave that part out.
  if (unread && *unread > 0) out += std::to_string(*unread) + " neu" + std::string(separator);
  return out + std::string(status);
}

shell::CommandResult desktop_status(shell::App& app, bool online, std::uint32_t pending,
                                    std::optional<std::uint32_t> unread) {
  const std::string status = status_text(online, pending);
  if (ProgramRecord* program = app.state().get<ProgramRecord>()) program->tray.show_status(status);
  // The icon is looked up only when the app has a tray; the menu item above is updated
  // independently of this check.
  if (app.has_tray()) {
    if (shell::TrayIcon* icon = app.tray().get(tray_icon_id)) {
      icon->set_tooltip(tooltip_text(status, unread));
    }
  }
  return Json(nullptr);
}

shell::CommandResult desktop_badge(shell::App& app, std::uint32_t count) {
  if (shell::Window* window = app.windows().get(main_window_label)) {
    // A count of 0 becomes an empty optional, which is how the window is told to remove the badge.
    window->set_badge(count > 0 ? std::optional(count) : std::nullopt);
  }
  return Json(nullptr);
}

}  // namespace vt
