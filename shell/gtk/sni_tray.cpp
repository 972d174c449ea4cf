#include "shell/gtk/sni_tray.hpp"

#include <unistd.h>

#include "shell/gtk/handle.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/window_icon.hpp"

namespace vt::shell::gtk {

namespace {

constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* menu_path = "/MenuBar";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";
constexpr int registrations_after_a_drop = 3;
constexpr guint register_again_ms = 1000;

constexpr const char* introspection = R"XML(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)XML";

GVariant* empty_pixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

}  // namespace

// One menu entry. Changes from other threads are carried out on the main thread, where the
// menu server lives.
class SniMenuItem : public MenuItem {
 public:
  SniMenuItem(std::string id, DbusmenuMenuitem* item) : id_(std::move(id)), item_(item) {}

  std::string_view id() const override { return id_; }
  std::expected<void, std::string> set_text(std::string_view text) override {
    std::string t(text);
    run_on_main([this, t] {
      // The page reports its status every few seconds, mostly unchanged: a panel that is
      // told nothing new is not woken.
      const char* now = dbusmenu_menuitem_property_get(item_, DBUSMENU_MENUITEM_PROP_LABEL);
      if (now && t == now) return;
      dbusmenu_menuitem_property_set(item_, DBUSMENU_MENUITEM_PROP_LABEL, t.c_str());
    });
    return {};
  }
  std::expected<void, std::string> set_enabled(bool enabled) override {
    run_on_main([this, enabled] {
      dbusmenu_menuitem_property_set_bool(item_, DBUSMENU_MENUITEM_PROP_ENABLED, enabled);
    });
    return {};
  }
  std::expected<void, std::string> set_checked(bool checked) override {
    run_on_main([this, checked] {
      dbusmenu_menuitem_property_set_int(item_, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                         checked ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
                                                 : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
    });
    return {};
  }

 private:
  std::string id_;
  DbusmenuMenuitem* item_;  // owned by the menu tree
};

SniTrayIcon::SniTrayIcon(GDBusConnection* bus, TrayIconOptions options,
                         std::vector<RgbaImage> pixmaps, int serial, ActivationTokens* activation)
    : bus_(bus),
      options_(std::move(options)),
      pixmaps_(std::move(pixmaps)),
      bus_name_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
                std::to_string(serial)),
      activation_(activation) {}

SniTrayIcon::~SniTrayIcon() {
  if (asking_) g_cancellable_cancel(asking_.get());
  if (register_again_id_) g_source_remove(register_again_id_);
  if (host_signal_id_) g_dbus_connection_signal_unsubscribe(bus_, host_signal_id_);
  if (watch_id_) g_bus_unwatch_name(watch_id_);
  if (name_id_) g_bus_unown_name(name_id_);
  if (object_id_) g_dbus_connection_unregister_object(bus_, object_id_);
}

std::expected<void, std::string> SniTrayIcon::start() {
  // The menu: a root with one child per entry.
  root_.reset(dbusmenu_menuitem_new());
  for (const MenuEntry& entry : options_.menu) {
    GObjectPtr<DbusmenuMenuitem> held(dbusmenu_menuitem_new());
    DbusmenuMenuitem* child = held.get();
    if (entry.kind == MenuEntry::Kind::separator) {
      dbusmenu_menuitem_property_set(child, DBUSMENU_MENUITEM_PROP_TYPE,
                                     DBUSMENU_CLIENT_TYPES_SEPARATOR);
    } else {
      dbusmenu_menuitem_property_set(child, DBUSMENU_MENUITEM_PROP_LABEL, entry.label.c_str());
      dbusmenu_menuitem_property_set_bool(child, DBUSMENU_MENUITEM_PROP_ENABLED, entry.enabled);
      if (entry.kind == MenuEntry::Kind::check) {
        dbusmenu_menuitem_property_set(child, DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE,
                                       DBUSMENU_MENUITEM_TOGGLE_CHECK);
        dbusmenu_menuitem_property_set_int(child, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                           entry.checked
                                               ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
                                               : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
      }
      auto item = std::make_unique<SniMenuItem>(entry.id, child);
      g_signal_connect(
          child, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
          G_CALLBACK(+[](DbusmenuMenuitem* mi, guint, gpointer data) {
            auto* self = static_cast<SniTrayIcon*>(data);
            // A disabled entry still reports clicks through dbusmenu; it must do nothing.
            if (!dbusmenu_menuitem_property_get_bool(mi, DBUSMENU_MENUITEM_PROP_ENABLED)) return;
            const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(mi), "vt-id"));
            if (id) self->menu_event(id);
          }),
          this);
      g_object_set_data_full(G_OBJECT(child), "vt-id", g_strdup(entry.id.c_str()), g_free);
      items_[entry.id] = std::move(item);
    }
    dbusmenu_menuitem_child_append(root_.get(), child);  // the root takes its own reference
  }
  server_.reset(dbusmenu_server_new(menu_path));
  dbusmenu_server_set_root(server_.get(), root_.get());

  // The item itself.
  GError* raw = nullptr;
  GDBusNodeInfoPtr node(g_dbus_node_info_new_for_xml(introspection, &raw));
  if (!node) return error_value(raw, "", "tray: ");
  static const GDBusInterfaceVTable vtable = {on_method, on_get_property, nullptr, {}};
  object_id_ = g_dbus_connection_register_object(bus_, item_path, node->interfaces[0], &vtable,
                                                 this, nullptr, &raw);
  if (!object_id_) return error_value(raw, "", "tray: ");

  name_id_ = g_bus_own_name_on_connection(bus_, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                          nullptr, nullptr, nullptr, nullptr);
  // A watcher says when a host (a panel that shows items) registers or leaves.
  host_signal_id_ = g_dbus_connection_signal_subscribe(
      bus_, watcher_name, watcher_name, nullptr, watcher_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      on_watcher_signal, this, nullptr);
  // Register with every tray watcher that appears, now or later.
  watch_id_ =
      g_bus_watch_name_on_connection(bus_, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     on_watcher_appeared, on_watcher_vanished, this, nullptr);
  return {};
}

void SniTrayIcon::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
  auto* self = static_cast<SniTrayIcon*>(data);
  self->registrations_left_ = registrations_after_a_drop;
  self->register_item();
  self->ask_for_host();
}

// The item registers by its object path, which names it by this connection. Registered by its
// bus name, GNOME's AppIndicator extension also watches that name, and the name's first report
// clears what the extension had read of the item: when it comes after the item's properties
// (an item started while the shell starts, as at login), the extension drops the item or keeps
// it without an icon. Watchers take either form; the bus name stays owned for those that look
// for items by name.
void SniTrayIcon::register_item() {
  g_dbus_connection_call(bus_, watcher_name, watcher_path, watcher_name,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", item_path), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

// The watcher says the item went while it is still on the bus: the host dropped it (one that
// failed to set it up). The watcher still reports a host, so without a new registration a
// closed window would hide into a tray that shows no icon. A few tries, a second apart: a host
// that always drops the item is not asked for ever.
void SniTrayIcon::item_dropped(GVariant* params) {
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(s)"))) return;
  const gchar* item = nullptr;
  g_variant_get(params, "(&s)", &item);
  // Watchers name an item by the name it registered or its connection, the object path
  // following directly or after an "@", or not at all.
  std::string_view dropped(item);
  if (dropped.ends_with(item_path)) {
    dropped.remove_suffix(std::string_view(item_path).size());
    if (dropped.ends_with('@')) dropped.remove_suffix(1);
  }
  if (dropped != bus_name_ && dropped != g_dbus_connection_get_unique_name(bus_)) return;
  if (register_again_id_ || registrations_left_ <= 0) return;
  --registrations_left_;
  register_again_id_ = g_timeout_add(
      register_again_ms,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<SniTrayIcon*>(data);
        self->register_again_id_ = 0;
        self->register_item();
        return G_SOURCE_REMOVE;
      },
      this);
}

void SniTrayIcon::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
  auto* self = static_cast<SniTrayIcon*>(data);
  if (self->register_again_id_) g_source_remove(std::exchange(self->register_again_id_, 0));
  // An answer still on its way came from the watcher that left.
  if (self->asking_) g_cancellable_cancel(self->asking_.get());
  self->set_host(false);
}

void SniTrayIcon::on_watcher_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* signal, GVariant* params, gpointer data) {
  auto* self = static_cast<SniTrayIcon*>(data);
  const std::string_view name(signal);
  if (name == "StatusNotifierHostRegistered") self->set_host(true);
  if (name == "StatusNotifierItemUnregistered") self->item_dropped(params);
  // Another host may remain: ask rather than assume.
  if (name == "StatusNotifierHostUnregistered") self->ask_for_host();
}

// A watcher alone shows nothing: only a registered host puts the icon on screen.
void SniTrayIcon::ask_for_host() {
  if (asking_) g_cancellable_cancel(asking_.get());
  asking_.reset(g_cancellable_new());
  g_dbus_connection_call(bus_, watcher_name, watcher_path, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", watcher_name, "IsStatusNotifierHostRegistered"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, asking_.get(),
                         on_host_answer, this);
}

void SniTrayIcon::on_host_answer(GObject* source, GAsyncResult* result, gpointer data) {
  GError* raw = nullptr;
  GVariantPtr answer(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
  GErrorPtr error(raw);
  // A cancelled question belongs to an icon that may be gone: touch nothing.
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  bool present = false;
  if (answer) {
    GVariant* inner = nullptr;
    g_variant_get(answer.get(), "(v)", &inner);
    GVariantPtr value(inner);
    present = g_variant_is_of_type(inner, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(inner);
  }
  static_cast<SniTrayIcon*>(data)->set_host(present);
}

void SniTrayIcon::set_host(bool present) {
  if (present == host_) return;
  host_ = present;
  if (options_.on_host_change) options_.on_host_change(present);
}

void SniTrayIcon::menu_event(const char* id) {
  // A token is for the click that follows it only.
  std::optional<std::string> token = std::exchange(host_token_, std::nullopt);
  if (!options_.on_menu_event) return;
  if (!activation_) {
    options_.on_menu_event(id);
    return;
  }
  ActivationTokens::Scope scope(*activation_, std::move(token));
  options_.on_menu_event(id);
}

void SniTrayIcon::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar* method, GVariant* parameters,
                            GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<SniTrayIcon*>(data);
  // Hosts that can send the click's activation token do so just before the click.
  if (g_strcmp0(method, "ProvideXdgActivationToken") == 0) {
    const gchar* token = nullptr;
    g_variant_get(parameters, "(&s)", &token);
    if (token && *token) self->host_token_ = token;
  }
  // The icon has no click action of its own; hosts open the menu (ItemIsMenu).
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* SniTrayIcon::pixmap_variant() const {
  if (pixmaps_.empty()) return empty_pixmaps();
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a(iiay)"));
  for (const RgbaImage& p : pixmaps_) {
    const std::vector<std::uint8_t> argb = to_argb32_network_order(p);
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&b, "(ii@ay)", p.width, p.height, bytes);
  }
  return g_variant_builder_end(&b);
}

GVariant* SniTrayIcon::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                       const gchar* name, GError**, gpointer data) {
  auto* self = static_cast<SniTrayIcon*>(data);
  const std::string_view p(name);
  if (p == "Category") return g_variant_new_string("ApplicationStatus");
  if (p == "Id") return g_variant_new_string(g_get_prgname());
  if (p == "Title") return g_variant_new_string(g_get_application_name());
  if (p == "Status") return g_variant_new_string("Active");
  if (p == "WindowId") return g_variant_new_int32(0);
  if (p == "IconPixmap") return self->pixmap_variant();
  if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap") return empty_pixmaps();
  if (p == "ToolTip") {
    return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), self->options_.tooltip.c_str(), "");
  }
  if (p == "ItemIsMenu") return g_variant_new_boolean(self->options_.menu_on_left_click);
  if (p == "Menu") return g_variant_new_object_path(menu_path);
  return g_variant_new_string("");  // the remaining names and paths are empty
}

void SniTrayIcon::emit(const char* signal, GVariant* args) {
  g_dbus_connection_emit_signal(bus_, nullptr, item_path, item_interface, signal, args, nullptr);
}

std::expected<void, std::string> SniTrayIcon::set_tooltip(std::string_view text) {
  std::string t(text);
  run_on_main([this, t] {
    // Each signal makes every panel read the tooltip again: only a new text is worth it.
    if (options_.tooltip == t) return;
    options_.tooltip = t;
    emit("NewToolTip");
  });
  return {};
}

MenuItem* SniTrayIcon::item(std::string_view id) {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second.get();
}

namespace {

std::vector<RgbaImage> tray_pictures(std::span<const std::uint8_t> png) {
  std::vector<RgbaImage> pictures;
  for (int size : {16, 22, 24, 32, 48}) {
    if (auto p = make_window_icon(png, size)) pictures.push_back(std::move(*p));
  }
  return pictures;
}

}  // namespace

SniTrayFacility::SniTrayFacility(GDBusConnection* bus, std::span<const std::uint8_t> icon_png,
                                 AsyncRuntime& runtime, ActivationTokens* activation)
    : bus_(bus), activation_(activation), icon_png_(icon_png) {
  pictures_.emplace(runtime, [icon_png] { return tray_pictures(icon_png); });
}

std::expected<TrayIcon*, std::string> SniTrayFacility::create(TrayIconOptions options) {
  if (!bus_) return std::unexpected(std::string("tray: no session bus"));
  if (get(options.id)) return std::unexpected("tray: an icon `" + options.id + "` exists already");
  std::vector<RgbaImage> pixmaps;
  if (options.icon) {
    if (pictures_) {
      pixmaps = pictures_->take();
      pictures_.reset();
    } else {
      pixmaps = tray_pictures(icon_png_);
    }
    if (pixmaps.empty()) pixmaps.push_back(*options.icon);
  }
  const std::string id = options.id;
  auto icon = std::make_unique<SniTrayIcon>(bus_, std::move(options), std::move(pixmaps),
                                            static_cast<int>(icons_.size()) + 1, activation_);
  if (auto started = icon->start(); !started) return std::unexpected(started.error());
  TrayIcon* raw = icon.get();
  icons_[id] = std::move(icon);
  return raw;
}

TrayIcon* SniTrayFacility::get(std::string_view id) {
  auto it = icons_.find(id);
  return it == icons_.end() ? nullptr : it->second.get();
}

}  // namespace vt::shell::gtk
