// The runner's view of the client's own dialogs (part of the driver module, driver.hpp):
//   /org/vtops/e2e/Dialogs  org.vtops.e2e.Dialogs
//     List() -> (s json)             visible toplevel windows: [{"type", "title", "modal"}], a
//                                    file chooser also with "name" and "folder" as it shows them
//     ChooseFiles(as paths) -> (s)   fills the open file chooser with `paths` (a save dialog: the
//                                    first one's folder and name) and accepts it; "" or an error
//     Respond(s type, i id) -> (b)   answers the first visible dialog of that GType name
// A user would type the path; setting it through the chooser's own interface is the same
// input without the keyboard layout's say in it.
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "driver.hpp"
#include "driver_json.hpp"

namespace {

constexpr const char* object_path = "/org/vtops/e2e/Dialogs";
constexpr const char* interface_xml = R"XML(<node>
  <interface name="org.vtops.e2e.Dialogs">
    <method name="List">
      <arg name="json" type="s" direction="out"/>
    </method>
    <method name="ChooseFiles">
      <arg name="paths" type="as" direction="in"/>
      <arg name="error" type="s" direction="out"/>
    </method>
    <method name="Respond">
      <arg name="type" type="s" direction="in"/>
      <arg name="response" type="i" direction="in"/>
      <arg name="found" type="b" direction="out"/>
    </method>
  </interface>
</node>)XML";

std::vector<GtkWindow*> visible_toplevels() {
  std::vector<GtkWindow*> found;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    if (gtk_widget_get_visible(GTK_WIDGET(w->data))) found.push_back(GTK_WINDOW(w->data));
  }
  g_list_free(windows);
  return found;
}

GtkWindow* first_of_type(const char* type) {
  for (GtkWindow* w : visible_toplevels()) {
    if (g_strcmp0(G_OBJECT_TYPE_NAME(w), type) == 0) return w;
  }
  return nullptr;
}

// The bytes of `text` in hexadecimal (empty for none): names may hold anything.
gchar* hex(const gchar* text) {
  GString* out = g_string_new("");
  for (const gchar* c = text; c && *c; ++c)
    g_string_append_printf(out, "%02x", static_cast<unsigned char>(*c));
  return g_string_free(out, FALSE);
}

std::string list_json() {
  GString* out = g_string_new("[");
  bool first = true;
  for (GtkWindow* w : visible_toplevels()) {
    const char* title = gtk_window_get_title(w);
    g_string_append_printf(out, "%s{\"type\": \"%s\", \"title\": %s, \"modal\": %s",
                           first ? "" : ", ", G_OBJECT_TYPE_NAME(w),
                           vtops_e2e::json_string(title).c_str(),
                           gtk_window_get_modal(w) ? "true" : "false");
    if (GTK_IS_FILE_CHOOSER(w)) {
      // As hexadecimal bytes: a name may hold anything, and the runner compares bytes.
      gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(w));
      gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(w));
      gchar* name_hex = hex(name);
      gchar* folder_hex = hex(folder);
      g_string_append_printf(out, ", \"name_hex\": \"%s\", \"folder_hex\": \"%s\"", name_hex,
                             folder_hex);
      g_free(name_hex);
      g_free(folder_hex);
      g_free(name);
      g_free(folder);
    }
    g_string_append(out, "}");
    first = false;
  }
  g_string_append(out, "]");
  std::string json(out->str);
  g_string_free(out, TRUE);
  return json;
}

// Answers a dialog once the runner has its reply: a dialog may run a nested loop of its own
// (GTK asks before replacing a file), which the runner's next call must be able to reach.
struct LaterResponse {
  GtkDialog* dialog;
  gint response;
};

void respond_later(GtkDialog* dialog, gint response) {
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* later = static_cast<LaterResponse*>(data);
        gtk_dialog_response(later->dialog, later->response);
        g_object_unref(later->dialog);
        delete later;
        return G_SOURCE_REMOVE;
      },
      new LaterResponse{GTK_DIALOG(g_object_ref(dialog)), response});
}

// An open dialog's chooser selects files only once it has read their folder: the answer waits
// for the selection (at most about 5 s) before the dialog is accepted.
struct PendingChoice {
  GtkDialog* dialog;
  std::vector<std::string> paths;
  GDBusMethodInvocation* invocation;
  int tries = 0;
};

bool all_selected(GtkFileChooser* chooser, const std::vector<std::string>& paths) {
  GSList* chosen = gtk_file_chooser_get_filenames(chooser);
  std::size_t matched = 0;
  for (const auto& p : paths) {
    for (GSList* c = chosen; c; c = c->next) {
      if (p == static_cast<const char*>(c->data)) {
        ++matched;
        break;
      }
    }
  }
  g_slist_free_full(chosen, g_free);
  return matched == paths.size();
}

// GTK 3's chooser selects one file per call (each call moves the list's cursor, which clears
// the selection): several files are selected in its file list, as Ctrl+clicks would.
void select_in_file_list(GtkWidget* widget, const std::vector<std::string>& paths) {
  if (GTK_IS_TREE_VIEW(widget)) {
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(widget));
    int column = -1;
    for (int i = 0; model && column < 0 && i < gtk_tree_model_get_n_columns(model); ++i) {
      if (g_type_is_a(gtk_tree_model_get_column_type(model, i), G_TYPE_FILE)) column = i;
    }
    if (column < 0) return;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(widget));
    GtkTreeIter iter;
    for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
         more = gtk_tree_model_iter_next(model, &iter)) {
      GFile* file = nullptr;
      gtk_tree_model_get(model, &iter, column, &file, -1);
      gchar* path = file ? g_file_get_path(file) : nullptr;
      for (const auto& p : paths) {
        if (path && p == path) gtk_tree_selection_select_iter(selection, &iter);
      }
      g_free(path);
      if (file) g_object_unref(file);
    }
    return;
  }
  if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
          select_in_file_list(child, *static_cast<const std::vector<std::string>*>(data));
        },
        const_cast<std::vector<std::string>*>(&paths));
  }
}

gboolean accept_when_selected(gpointer data) {
  auto* pending = static_cast<PendingChoice*>(data);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(pending->dialog);
  if (!all_selected(chooser, pending->paths)) {
    if (++pending->tries < 100) {
      if (pending->paths.size() > 1) {
        select_in_file_list(GTK_WIDGET(pending->dialog), pending->paths);
      } else {
        gtk_file_chooser_select_filename(chooser, pending->paths[0].c_str());
      }
      return G_SOURCE_CONTINUE;
    }
    g_dbus_method_invocation_return_value(pending->invocation,
                                          g_variant_new("(s)", "files not selected in time"));
  } else {
    g_dbus_method_invocation_return_value(pending->invocation, g_variant_new("(s)", ""));
    respond_later(pending->dialog, GTK_RESPONSE_ACCEPT);
  }
  g_object_unref(pending->dialog);
  delete pending;
  return G_SOURCE_REMOVE;
}

void choose_files(GVariant* parameters, GDBusMethodInvocation* invocation) {
  GtkWindow* window = first_of_type("GtkFileChooserDialog");
  if (!window) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", "no file chooser"));
    return;
  }
  std::vector<std::string> paths;
  GVariantIter* iter = nullptr;
  const gchar* path = nullptr;
  g_variant_get(parameters, "(as)", &iter);
  while (g_variant_iter_next(iter, "&s", &path))
    paths.emplace_back(path);
  g_variant_iter_free(iter);
  if (paths.empty()) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", "no path given"));
    return;
  }
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(window);
  gchar* folder = g_path_get_dirname(paths[0].c_str());
  gtk_file_chooser_set_current_folder(chooser, folder);
  g_free(folder);
  const GtkFileChooserAction action = gtk_file_chooser_get_action(chooser);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gchar* name = g_path_get_basename(paths[0].c_str());
    gtk_file_chooser_set_current_name(chooser, name);
    g_free(name);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", ""));
    respond_later(GTK_DIALOG(window), GTK_RESPONSE_ACCEPT);
    return;
  }
  auto* pending = new PendingChoice{GTK_DIALOG(g_object_ref(window)), std::move(paths), invocation};
  g_timeout_add(50, accept_when_selected, pending);
}

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "List") == 0) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", list_json().c_str()));
  } else if (g_strcmp0(method, "ChooseFiles") == 0) {
    choose_files(parameters, invocation);
  } else if (g_strcmp0(method, "Respond") == 0) {
    const gchar* type = nullptr;
    gint response = 0;
    g_variant_get(parameters, "(&si)", &type, &response);
    GtkWindow* window = first_of_type(type);
    const bool found = window && GTK_IS_DIALOG(window);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", found ? TRUE : FALSE));
    if (found) respond_later(GTK_DIALOG(window), response);
  }
}

void register_dialogs(GDBusConnection* bus) {
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  vtops_e2e::register_object(bus, object_path, interface_xml, &vtable);
}

const bool registered = vtops_e2e::add_driver(register_dialogs);

}  // namespace
