/*
 * Tells Wayland displays from others at run time; builds without GDK's Wayland backend always
 * answer false.
 */
#include "shell/gtk/display_kind.hpp"

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace vt::shell::gtk {

bool compositor_places_windows([[maybe_unused]] GtkWidget* widget) {
#ifdef GDK_WINDOWING_WAYLAND
  return GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(widget));
#else
  return false;
#endif
}

}  // namespace vt::shell::gtk
