// What the client's open file chooser asks for (part of the driver module, driver.hpp):
//   /org/vtops/e2e/Chooser  org.vtops.e2e.Chooser
//     Describe(as names) -> (s json)   the first visible file chooser dialog:
//         {"action": "open" | "save" | "select-folder" | "create-folder", "multiple": bool,
//          "filters": [names], "filter": name of the chosen filter or null,
//          "shows": [bool for each of `names`: the chosen filter lets a file of that name
//          (and the type its name suggests) be picked]}; "null" when none is shown
// The dialog driver (dialog_driver.cpp) fills and answers the chooser; this part only reads.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "driver.hpp"
#include "driver_json.hpp"

namespace {

constexpr const char* object_path = "/org/vtops/e2e/Chooser";
constexpr const char* interface_xml = R"XML(<node>
  <interface name="org.vtops.e2e.Chooser">
    <method name="Describe">
      <arg name="names" type="as" direction="in"/>
      <arg name="json" type="s" direction="out"/>
    </method>
  </interface>
</node>)XML";

GtkFileChooser* shown_chooser() {
  GtkFileChooser* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w && !found; w = w->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) {
      found = GTK_FILE_CHOOSER(w->data);
    }
  }
  g_list_free(windows);
  return found;
}

const char* action_name(GtkFileChooserAction action) {
  switch (action) {
    case GTK_FILE_CHOOSER_ACTION_OPEN:
      return "open";
    case GTK_FILE_CHOOSER_ACTION_SAVE:
      return "save";
    case GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER:
      return "select-folder";
    case GTK_FILE_CHOOSER_ACTION_CREATE_FOLDER:
      return "create-folder";
  }
  return "unknown";
}

// Filter names are the engine's or the page's text; a filter without one has null.
std::string json_string(const char* text) {
  return text ? vtops_e2e::json_string(text) : "null";
}

bool filter_shows(GtkFileFilter* filter, const std::string& name) {
  if (!filter) return true;
  gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
  gchar* mime = type ? g_content_type_get_mime_type(type) : nullptr;
  const std::string path = "/nowhere/" + name;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  GtkFileFilterInfo info{};
  info.contains = static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_FILENAME | GTK_FILE_FILTER_URI |
                                                  GTK_FILE_FILTER_DISPLAY_NAME |
                                                  (mime ? GTK_FILE_FILTER_MIME_TYPE : 0));
  info.filename = path.c_str();
  info.uri = uri;
  info.display_name = name.c_str();
  info.mime_type = mime;
  const bool shows = gtk_file_filter_filter(filter, &info) != FALSE;
  g_free(uri);
  g_free(mime);
  g_free(type);
  return shows;
}

std::string describe(GVariant* parameters) {
  GtkFileChooser* chooser = shown_chooser();
  if (!chooser) return "null";
  std::vector<std::string> names;
  GVariantIter* iter = nullptr;
  const gchar* name = nullptr;
  g_variant_get(parameters, "(as)", &iter);
  while (g_variant_iter_next(iter, "&s", &name))
    names.emplace_back(name);
  g_variant_iter_free(iter);

  GtkFileFilter* current = gtk_file_chooser_get_filter(chooser);
  std::string json =
      std::string("{\"action\": \"") + action_name(gtk_file_chooser_get_action(chooser)) +
      "\", \"multiple\": " + (gtk_file_chooser_get_select_multiple(chooser) ? "true" : "false");
  json += ", \"filters\": [";
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  for (GSList* f = filters; f; f = f->next) {
    json += (f == filters ? "" : ", ") +
            json_string(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)));
  }
  g_slist_free(filters);
  json += "], \"filter\": ";
  json += current ? json_string(gtk_file_filter_get_name(current)) : "null";
  json += ", \"shows\": [";
  for (std::size_t i = 0; i < names.size(); ++i)
    json += std::string(i ? ", " : "") + (filter_shows(current, names[i]) ? "true" : "false");
  return json + "]}";
}

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  g_dbus_method_invocation_return_value(invocation,
                                        g_variant_new("(s)", describe(parameters).c_str()));
}

void register_chooser(GDBusConnection* bus) {
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  vtops_e2e::register_object(bus, object_path, interface_xml, &vtable);
}

const bool registered = vtops_e2e::add_driver(register_chooser);

}  // namespace
