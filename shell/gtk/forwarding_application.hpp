// The program's GtkApplication: a second launch also passes on the launcher's
// XDG_ACTIVATION_TOKEN to the running copy (GTK 3 forwards only DESKTOP_STARTUP_ID), so the
// running copy may bring its window forward on Wayland.
#pragma once

#include <gtk/gtk.h>

namespace vt::shell::gtk {

// Platform-data key of the forwarded token: the name newer GLib and GTK use themselves.
inline constexpr const char* activation_token_key = "activation-token";

[[nodiscard]] GtkApplication* forwarding_application_new(const char* id, GApplicationFlags flags);

}  // namespace vt::shell::gtk
