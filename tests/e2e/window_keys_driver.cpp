// The runner's view of the window's own parts that no page can see (part of the driver module,
// driver.hpp):
//   /org/vtops/e2e/WindowKeys  org.vtops.e2e.WindowKeys
//     FindBar() -> (s json)  {"shown", "text": the field's, "label": the match line, "focus": the
//                            GType name of the widget holding the keyboard, or "", "view": the web
//                            view's [x, y, width, height] in the window, null without one}
//     Zoom() -> (d)          the web view's zoom level; -1 without a view
// Widgets are found by walking the first window that holds a web view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "driver.hpp"
#include "driver_json.hpp"

namespace {

constexpr const char* object_path = "/org/vtops/e2e/WindowKeys";
constexpr const char* interface_xml = R"XML(<node>
  <interface name="org.vtops.e2e.WindowKeys">
    <method name="FindBar">
      <arg name="json" type="s" direction="out"/>
    </method>
    <method name="Zoom">
      <arg name="level" type="d" direction="out"/>
    </method>
  </interface>
</node>)XML";

// The first widget under `widget` (itself included) that `match` accepts.
template <typename Match>
GtkWidget* find_widget(GtkWidget* widget, const Match& match) {
  if (match(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = nullptr;
  for (GList* c = children; c && !found; c = c->next)
    found = find_widget(GTK_WIDGET(c->data), match);
  g_list_free(children);
  return found;
}

GtkWidget* named(GtkWidget* root, const char* name) {
  return find_widget(root,
                     [name](GtkWidget* w) { return g_strcmp0(gtk_widget_get_name(w), name) == 0; });
}

GtkWindow* page_window() {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* w = windows; w && !found; w = w->next) {
    if (find_widget(GTK_WIDGET(w->data), [](GtkWidget* c) { return WEBKIT_IS_WEB_VIEW(c); })) {
      found = GTK_WINDOW(w->data);
    }
  }
  g_list_free(windows);
  return found;
}

// Where the view is drawn in its window: the runner adds it to the window's place on the screen
// to find what the page shows at a point of its own.
std::string view_place_json(GtkWindow* window) {
  GtkWidget* view =
      find_widget(GTK_WIDGET(window), [](GtkWidget* c) { return WEBKIT_IS_WEB_VIEW(c); });
  int x = 0;
  int y = 0;
  if (!view || !gtk_widget_translate_coordinates(view, GTK_WIDGET(window), 0, 0, &x, &y)) {
    return "null";
  }
  return "[" + std::to_string(x) + ", " + std::to_string(y) + ", " +
         std::to_string(gtk_widget_get_allocated_width(view)) + ", " +
         std::to_string(gtk_widget_get_allocated_height(view)) + "]";
}

std::string find_bar_json() {
  GtkWindow* window = page_window();
  if (!window) return "null";
  GtkWidget* row = named(GTK_WIDGET(window), "find-bar");
  if (!row) return "null";
  GtkWidget* entry =
      find_widget(row, [](GtkWidget* w) { return GTK_IS_SEARCH_ENTRY(w) ? TRUE : FALSE; });
  GtkWidget* label = named(row, "find-matches");
  GtkWidget* focus = gtk_window_get_focus(window);
  return std::string("{\"shown\": ") + (gtk_widget_is_visible(row) ? "true" : "false") +
         ", \"text\": " +
         vtops_e2e::json_string(entry ? gtk_entry_get_text(GTK_ENTRY(entry)) : "") +
         ", \"label\": " +
         vtops_e2e::json_string(label ? gtk_label_get_text(GTK_LABEL(label)) : "") +
         ", \"focus\": " + vtops_e2e::json_string(focus ? G_OBJECT_TYPE_NAME(focus) : "") +
         ", \"view\": " + view_place_json(window) + "}";
}

double zoom_level() {
  GtkWindow* window = page_window();
  GtkWidget* view =
      window ? find_widget(GTK_WIDGET(window), [](GtkWidget* c) { return WEBKIT_IS_WEB_VIEW(c); })
             : nullptr;
  return view ? webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(view)) : -1.0;
}

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
             GVariant*, GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "FindBar") == 0) {
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(s)", find_bar_json().c_str()));
  } else if (g_strcmp0(method, "Zoom") == 0) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(d)", zoom_level()));
  }
}

void register_window_keys(GDBusConnection* bus) {
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  vtops_e2e::register_object(bus, object_path, interface_xml, &vtable);
}

const bool registered = vtops_e2e::add_driver(register_window_keys);

}  // namespace
