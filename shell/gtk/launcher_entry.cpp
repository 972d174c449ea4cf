/*
 * Broadcasts one D-Bus signal with the count and whether to show it, and keeps nothing between
 * calls.
 */
#include "shell/gtk/launcher_entry.hpp"

#include "shell/gtk/handle.hpp"

namespace vt::shell::gtk {

// Docks and panels that show launcher counts listen for the LauncherEntry signal naming the
// program's desktop entry.
std::expected<void, std::string> set_launcher_count(GApplication* app,
                                                    std::optional<std::uint32_t> count) {
  GDBusConnection* bus = g_application_get_dbus_connection(app);
  if (!bus) return std::unexpected(std::string("no session bus"));
  const std::string app_uri = std::string("application://") + g_get_prgname() + ".desktop";
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  // No count is sent as 0 with count-visible false, while a count of 0 is sent as 0 with
  // count-visible true.
  g_variant_builder_add(&props, "{sv}", "count", g_variant_new_int64(count.value_or(0)));
  g_variant_builder_add(&props, "{sv}", "count-visible", g_variant_new_boolean(count.has_value()));
  GError* raw = nullptr;
  // g_variant_new consumes the builder and the emit call takes the floating result, so neither is
  // released here.
  if (g_dbus_connection_emit_signal(bus, nullptr, "/com/canonical/unity/launcherentry/vantiro",
                                    "com.canonical.Unity.LauncherEntry", "Update",
                                    g_variant_new("(sa{sv})", app_uri.c_str(), &props), &raw)) {
    return {};
  }
  return error_value(raw, "signal not sent");
}

}  // namespace vt::shell::gtk
