// The tray icon with its menu.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/context/window_icon.hpp"

namespace vt::shell {

class MenuItem {
 public:
  virtual ~MenuItem() = default;
  virtual std::string_view id() const = 0;
  // Changes may come from any thread; the facility carries them out on the main thread.
  virtual std::expected<void, std::string> set_text(std::string_view text) = 0;
  virtual std::expected<void, std::string> set_enabled(bool enabled) = 0;
  virtual std::expected<void, std::string> set_checked(bool checked) = 0;  // check items
};

struct MenuEntry {
  enum class Kind { plain, check, separator };
  Kind kind = Kind::plain;
  std::string id;  // empty for separators
  std::string label;
  bool enabled = true;
  bool checked = false;
};

struct TrayIconOptions {
  std::string id;
  std::string tooltip;
  std::optional<RgbaImage> icon;  // none: the icon has no picture
  bool menu_on_left_click = true;
  std::vector<MenuEntry> menu;
  // Called on the main thread with the id of an activated, enabled item.
  std::function<void(std::string_view id)> on_menu_event;
  // Called on the main thread when a tray host (the panel that shows the icon) appears or
  // goes away.
  std::function<void(bool present)> on_host_change;
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual std::string_view id() const = 0;
  virtual std::expected<void, std::string> set_tooltip(std::string_view text) = 0;
  [[nodiscard]] virtual MenuItem* item(std::string_view id) = 0;  // nullptr for unknown ids
  // Whether a tray host shows the icon, so that the user can reach its menu. Without one
  // (a desktop with no tray), a hidden window has no way back.
  [[nodiscard]] virtual bool has_host() const = 0;
};

class TrayFacility {
 public:
  virtual ~TrayFacility() = default;
  [[nodiscard]] virtual std::expected<TrayIcon*, std::string> create(TrayIconOptions options) = 0;
  [[nodiscard]] virtual TrayIcon* get(std::string_view id) = 0;  // nullptr when there is none
};

}  // namespace vt::shell
