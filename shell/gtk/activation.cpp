#include "shell/gtk/activation.hpp"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "shell/gtk/forwarding_application.hpp"

namespace vt::shell::gtk {

namespace {

std::optional<std::string> string_entry(GVariant* dict, const char* key) {
  const gchar* value = nullptr;
  if (!g_variant_lookup(dict, key, "&s", &value) || !value || !*value) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::string> token_from_platform_data(GVariant* platform_data) {
  if (!platform_data || !g_variant_is_of_type(platform_data, G_VARIANT_TYPE_VARDICT)) {
    return std::nullopt;
  }
  if (auto token = string_entry(platform_data, activation_token_key)) return token;
  return string_entry(platform_data, "desktop-startup-id");
}

void present_window(GtkWindow* window, std::optional<std::string> token) {
  if (token) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(display)) {
      // GDK activates the next window it focuses with this token, then forgets it.
      gdk_wayland_display_set_startup_notification_id(display, token->c_str());
    } else
#endif
    {
      (void)display;
      // X11: the id ends the launch's startup notification, and its "_TIME" part becomes
      // the window's user time, which the window manager weighs against the focused window's.
      gtk_window_set_startup_id(window, token->c_str());
    }
  }
  gtk_window_present(window);
}

}  // namespace vt::shell::gtk
