// The tray icon as a StatusNotifierItem of our own (with a real tooltip, which the tray
// libraries of the Linux desktop do not offer) and its menu over com.canonical.dbusmenu.
#pragma once

#include <gio/gio.h>
#include <libdbusmenu-glib/dbusmenu-glib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/facilities/tray.hpp"
#include "shell/gtk/activation.hpp"
#include "shell/gtk/handle.hpp"
#include "shell/head_start.hpp"

namespace vt::shell::gtk {

class SniMenuItem;

class SniTrayIcon : public TrayIcon {
 public:
  SniTrayIcon(GDBusConnection* bus, TrayIconOptions options, std::vector<RgbaImage> pixmaps,
              int serial, ActivationTokens* activation);
  ~SniTrayIcon() override;
  SniTrayIcon(const SniTrayIcon&) = delete;
  SniTrayIcon& operator=(const SniTrayIcon&) = delete;

  // Exports the item and the menu and starts looking for a tray host.
  std::expected<void, std::string> start();

  std::string_view id() const override { return options_.id; }
  std::expected<void, std::string> set_tooltip(std::string_view text) override;
  MenuItem* item(std::string_view id) override;
  bool has_host() const override { return host_; }

 private:
  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant*, GDBusMethodInvocation*, gpointer);
  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar*, GError**, gpointer);
  static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer);
  static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer);
  static void on_watcher_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar*, GVariant*, gpointer);
  static void on_host_answer(GObject*, GAsyncResult*, gpointer);
  void register_item();
  void item_dropped(GVariant* params);
  void ask_for_host();
  void set_host(bool present);
  void emit(const char* signal, GVariant* args = nullptr);
  GVariant* pixmap_variant() const;
  void menu_event(const char* id);

  GDBusConnection* bus_;
  TrayIconOptions options_;
  std::vector<RgbaImage> pixmaps_;
  std::string bus_name_;
  guint object_id_ = 0;
  guint name_id_ = 0;
  guint watch_id_ = 0;
  guint host_signal_id_ = 0;
  guint register_again_id_ = 0;  // a registration after the host dropped the item
  int registrations_left_ = 0;   // of those, for the current watcher
  bool host_ = false;
  ActivationTokens* activation_;
  // What the host sent (ProvideXdgActivationToken) just before it reports the click.
  std::optional<std::string> host_token_;
  // Ends a pending question to the watcher when the icon goes first.
  GObjectPtr<GCancellable> asking_;
  // Declared before the items, which point into the menu tree: the items go first.
  GObjectPtr<DbusmenuServer> server_;
  GObjectPtr<DbusmenuMenuitem> root_;
  std::map<std::string, std::unique_ptr<SniMenuItem>, std::less<>> items_;
};

class SniTrayFacility : public TrayFacility {
 public:
  // `icon_png` is the application icon from which the tray pictures are drawn: on a worker
  // of `runtime` from now on, so that making the tray does not hold up the page's start.
  SniTrayFacility(GDBusConnection* bus, std::span<const std::uint8_t> icon_png,
                  AsyncRuntime& runtime, ActivationTokens* activation);

  std::expected<TrayIcon*, std::string> create(TrayIconOptions options) override;
  TrayIcon* get(std::string_view id) override;

 private:
  GDBusConnection* bus_;
  ActivationTokens* activation_;
  std::span<const std::uint8_t> icon_png_;
  std::optional<HeadStart<std::vector<RgbaImage>>> pictures_;  // until the first icon takes them
  std::map<std::string, std::unique_ptr<SniTrayIcon>, std::less<>> icons_;
};

}  // namespace vt::shell::gtk
