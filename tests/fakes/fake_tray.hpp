// A tray that records its icon's tooltip and its menu items' texts and check marks.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/facilities/tray.hpp"

namespace vt::fakes {

// Keeps a desktop tray in memory: the facility owns the icons, each icon owns the menu items it
// builds from its options, and callers receive plain pointers into those maps. Calls from the
// program change public fields that a test reads back. In the other direction, a test's click()
// and set_host() run the callbacks held in the icon's options. When a failure switch is set, the
// call it governs returns an error before touching the recorded state.
class FakeMenuItem : public shell::MenuItem {
 public:
  explicit FakeMenuItem(const shell::MenuEntry& entry)
      : item_id(entry.id), text(entry.label), enabled(entry.enabled), checked(entry.checked) {}

  std::string item_id;
  std::string text;
  bool enabled;
  bool checked;
  bool fail = false;  // every change fails

  std::string_view id() const override { return item_id; }
  std::expected<void, std::string> set_text(std::string_view t) override {
    if (fail) return std::unexpected(std::string("menu item gone"));
    text = t;
    return {};
  }
  std::expected<void, std::string> set_enabled(bool e) override {
    if (fail) return std::unexpected(std::string("menu item gone"));
    enabled = e;
    return {};
  }
  std::expected<void, std::string> set_checked(bool c) override {
    if (fail) return std::unexpected(std::string("menu item gone"));
    checked = c;
    return {};
  }
};

class FakeTrayIcon : public shell::TrayIcon {
 public:
  // options is declared before tooltip, so it is already filled when tooltip copies from it; o has
  // been moved from by then.
  explicit FakeTrayIcon(shell::TrayIconOptions o)
      : options(std::move(o)), tooltip(options.tooltip) {
    for (const shell::MenuEntry& entry : options.menu) {
      // Separators get no item, so find() can't return one.
      if (entry.kind != shell::MenuEntry::Kind::separator) {
        items[entry.id] = std::make_unique<FakeMenuItem>(entry);
      }
    }
  }

  shell::TrayIconOptions options;
  std::string tooltip;
  bool fail_tooltip = false;
  bool host = true;  // a panel shows the icon
  std::map<std::string, std::unique_ptr<FakeMenuItem>, std::less<>> items;

  std::string_view id() const override { return options.id; }
  std::expected<void, std::string> set_tooltip(std::string_view text) override {
    if (fail_tooltip) return std::unexpected(std::string("tray icon gone"));
    tooltip = text;
    return {};
  }
  shell::MenuItem* item(std::string_view id) override { return find(id); }
  bool has_host() const override { return host; }
  FakeMenuItem* find(std::string_view id) {
    auto it = items.find(id);
    return it == items.end() ? nullptr : it->second.get();
  }

  // A panel starts or stops showing the icon.
  void set_host(bool present) {
    // Set before the callback runs, so a handler that asks has_host() gets the new answer.
    host = present;
    if (options.on_host_change) options.on_host_change(present);
  }

  // The user picks a menu item.
  void click(std::string_view id) {
    // The id is passed on unchecked: a disabled item's id, or one with no item, reaches the
    // handler too.
    if (options.on_menu_event) options.on_menu_event(id);
  }
};

class FakeTrayFacility : public shell::TrayFacility {
 public:
  std::map<std::string, std::unique_ptr<FakeTrayIcon>, std::less<>> icons;
  std::string fail_create;  // non-empty: create() fails with this text

  std::expected<shell::TrayIcon*, std::string> create(shell::TrayIconOptions options) override {
    if (!fail_create.empty()) return std::unexpected(fail_create);
    auto icon = std::make_unique<FakeTrayIcon>(std::move(options));
    auto* raw = icon.get();
    // Reusing an id destroys the earlier icon, and pointers to it with it.
    icons[std::string(raw->id())] = std::move(icon);
    return raw;
  }
  shell::TrayIcon* get(std::string_view id) override { return find(id); }
  FakeTrayIcon* find(std::string_view id) {
    auto it = icons.find(id);
    return it == icons.end() ? nullptr : it->second.get();
  }
};

}  // namespace vt::fakes
