// What the display server lets a program do with its own windows.
#pragma once

#include <gtk/gtk.h>

namespace vt::shell::gtk {

// Whether the compositor alone places windows (Wayland): a program can neither read nor set
// its window's position there.
[[nodiscard]] bool compositor_places_windows(GtkWidget* widget);

}  // namespace vt::shell::gtk
