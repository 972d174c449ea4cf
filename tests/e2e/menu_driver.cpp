// The runner's view of the client's popup menus and clipboard (part of the driver module,
// driver.hpp):
//   /org/vtops/e2e/Menu  org.vtops.e2e.Menu
//     List() -> (s json)          the entries of the shown popup menu, top to bottom:
//                                 [{"label", "separator", "sensitive", "x", "y", "width",
//                                 "height"}] (root coordinates); [] when no menu is shown
//     Activate(s label) -> (b)    activates the shown menu's entry of that label, as a click
//                                 would; false when there is none
//     Clipboard() -> (s, b)       the clipboard's text ("" when none) and whether it holds
//                                 an image
// A case opens the menu with a real right click; reading it here is what a user reads.
#include <gtk/gtk.h>

#include <string>

#include "driver.hpp"

namespace {

constexpr const char* object_path = "/org/vtops/e2e/Menu";
constexpr const char* interface_xml = R"XML(<node>
  <interface name="org.vtops.e2e.Menu">
    <method name="List">
      <arg name="json" type="s" direction="out"/>
    </method>
    <method name="Activate">
      <arg name="label" type="s" direction="in"/>
      <arg name="found" type="b" direction="out"/>
    </method>
    <method name="Clipboard">
      <arg name="text" type="s" direction="out"/>
      <arg name="image" type="b" direction="out"/>
    </method>
  </interface>
</node>)XML";

// The menu of a visible popup toplevel: GTK 3 shows a GtkMenu inside a popup GtkWindow.
GtkMenu* shown_menu() {
  GtkMenu* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w && !found; w = w->next) {
    GtkWidget* window = GTK_WIDGET(w->data);
    if (!gtk_widget_get_visible(window) ||
        gtk_window_get_window_type(GTK_WINDOW(window)) != GTK_WINDOW_POPUP) {
      continue;
    }
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
    if (child && GTK_IS_MENU(child) && gtk_widget_get_visible(child)) found = GTK_MENU(child);
  }
  g_list_free(windows);
  return found;
}

std::string label_of(GtkWidget* item) {
  const gchar* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
  return label ? label : "";
}

// A JSON string of UTF-8 text (g_strescape would turn every non-ASCII byte into an octal
// escape, which JSON does not have).
std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      gchar* escaped = g_strdup_printf("\\u%04x", c);
      out += escaped;
      g_free(escaped);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string list_json() {
  GtkMenu* menu = shown_menu();
  GString* out = g_string_new("[");
  if (menu) {
    bool first = true;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* c = children; c; c = c->next) {
      GtkWidget* item = GTK_WIDGET(c->data);
      if (!gtk_widget_get_visible(item) || !GTK_IS_MENU_ITEM(item)) continue;
      const bool separator = GTK_IS_SEPARATOR_MENU_ITEM(item);
      const std::string label = json_string(separator ? "" : label_of(item));
      GtkAllocation a;
      gtk_widget_get_allocation(item, &a);
      int x = 0, y = 0;
      // A menu item has no window of its own: its allocation is in its parent's window.
      if (GdkWindow* window = gtk_widget_get_window(item)) gdk_window_get_origin(window, &x, &y);
      g_string_append_printf(out,
                             "%s{\"label\": %s, \"separator\": %s, \"sensitive\": %s, "
                             "\"x\": %d, \"y\": %d, \"width\": %d, \"height\": %d}",
                             first ? "" : ", ", label.c_str(), separator ? "true" : "false",
                             gtk_widget_is_sensitive(item) ? "true" : "false", x + a.x, y + a.y,
                             a.width, a.height);
      first = false;
    }
    g_list_free(children);
  }
  g_string_append(out, "]");
  std::string json(out->str);
  g_string_free(out, TRUE);
  return json;
}

bool activate(const char* label) {
  GtkMenu* menu = shown_menu();
  if (!menu) return false;
  GtkWidget* target = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* c = children; c && !target; c = c->next) {
    GtkWidget* item = GTK_WIDGET(c->data);
    if (GTK_IS_MENU_ITEM(item) && !GTK_IS_SEPARATOR_MENU_ITEM(item) &&
        gtk_widget_get_visible(item) && gtk_widget_is_sensitive(item) && label_of(item) == label) {
      target = item;
    }
  }
  g_list_free(children);
  if (!target) return false;
  gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), target, TRUE);
  return true;
}

// The clipboard is read as a paste would: first what it offers, then its text.
struct ClipboardRead {
  GDBusMethodInvocation* invocation;
  bool image = false;
};

void on_text(GtkClipboard*, const gchar* text, gpointer data) {
  auto* read = static_cast<ClipboardRead*>(data);
  g_dbus_method_invocation_return_value(read->invocation,
                                        g_variant_new("(sb)", text ? text : "", read->image));
  delete read;
}

void on_targets(GtkClipboard* clipboard, GdkAtom* targets, gint count, gpointer data) {
  auto* read = static_cast<ClipboardRead*>(data);
  read->image = targets && gtk_targets_include_image(targets, count, FALSE);
  gtk_clipboard_request_text(clipboard, on_text, read);
}

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "List") == 0) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", list_json().c_str()));
  } else if (g_strcmp0(method, "Activate") == 0) {
    const gchar* label = nullptr;
    g_variant_get(parameters, "(&s)", &label);
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(b)", activate(label) ? TRUE : FALSE));
  } else if (g_strcmp0(method, "Clipboard") == 0) {
    gtk_clipboard_request_targets(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), on_targets,
                                  new ClipboardRead{invocation});
  }
}

void register_menu(GDBusConnection* bus) {
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  vtops_e2e::register_object(bus, object_path, interface_xml, &vtable);
}

const bool registered = vtops_e2e::add_driver(register_menu);

}  // namespace
