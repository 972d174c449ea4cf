// The runner's hands in GTK's print dialog (part of the driver module, driver.hpp):
//   /org/vtops/e2e/Print  org.vtops.e2e.Print
//     Dialog() -> (s json)           the open print dialog: {"open", "modal", "parent": the
//                                    title of the window it belongs to, or null, "printer": the
//                                    selected printer's name or null, "output": its output URI}
//     PrintToFile(s path) -> (s)     picks GTK's "Print to File" printer in the open dialog,
//                                    PDF into `path`, and presses Print; "" or what failed
// A user would pick the printer from the list and type the file name; setting both through
// the dialog's own settings is the same choice without the layout of the dialog in it.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <string>

#include "driver.hpp"
#include "driver_json.hpp"

namespace {

constexpr const char* object_path = "/org/vtops/e2e/Print";
constexpr const char* interface_xml = R"XML(<node>
  <interface name="org.vtops.e2e.Print">
    <method name="Dialog">
      <arg name="json" type="s" direction="out"/>
    </method>
    <method name="PrintToFile">
      <arg name="path" type="s" direction="in"/>
      <arg name="error" type="s" direction="out"/>
    </method>
  </interface>
</node>)XML";

// The name GTK's file backend gives its printer (the cases run in the C locale).
constexpr const char* file_printer = "Print to File";

GtkPrintUnixDialog* open_dialog() {
  GList* windows = gtk_window_list_toplevels();
  GtkPrintUnixDialog* found = nullptr;
  for (GList* w = windows; w && !found; w = w->next) {
    if (GTK_IS_PRINT_UNIX_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) {
      found = GTK_PRINT_UNIX_DIALOG(w->data);
    }
  }
  g_list_free(windows);
  return found;
}

std::string output_uri(GtkPrintUnixDialog* dialog) {
  GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(dialog);
  const gchar* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
  std::string out = uri ? uri : "";
  g_object_unref(settings);
  return out;
}

std::string dialog_json() {
  GtkPrintUnixDialog* dialog = open_dialog();
  if (!dialog) return R"({"open": false, "modal": false, "parent": null, "printer": null})";
  GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
  GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
  return std::string("{\"open\": true, \"modal\": ") +
         (gtk_window_get_modal(GTK_WINDOW(dialog)) ? "true" : "false") + ", \"parent\": " +
         (parent ? vtops_e2e::json_string(gtk_window_get_title(parent)) : "null") +
         ", \"printer\": " +
         (printer ? vtops_e2e::json_string(gtk_printer_get_name(printer)) : "null") +
         ", \"output\": " + vtops_e2e::json_string(output_uri(dialog).c_str()) + "}";
}

// The dialog lists printers as its backends find them: the answer waits
// until the file printer is selected with the output the runner asked for (about 7 s at most,
// within the runner's call time-out).
struct PendingPrint {
  GtkPrintUnixDialog* dialog;
  std::string uri;
  GDBusMethodInvocation* invocation;
  int tries = 0;
};

// What keeps the dialog from printing to the file; "" once it would.
std::string not_ready(PendingPrint* pending) {
  GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(pending->dialog);
  if (!printer) return "no printer selected";
  if (g_strcmp0(gtk_printer_get_name(printer), file_printer) != 0) {
    return std::string("printer \"") + gtk_printer_get_name(printer) + "\" selected";
  }
  const std::string uri = output_uri(pending->dialog);
  if (uri != pending->uri) return "output is \"" + uri + "\"";
  return "";
}

gboolean print_when_ready(gpointer data) {
  auto* pending = static_cast<PendingPrint*>(data);
  const std::string problem = not_ready(pending);
  if (!problem.empty() && ++pending->tries < 150) return G_SOURCE_CONTINUE;
  if (problem.empty()) gtk_dialog_response(GTK_DIALOG(pending->dialog), GTK_RESPONSE_OK);
  g_dbus_method_invocation_return_value(pending->invocation, g_variant_new("(s)", problem.c_str()));
  g_object_unref(pending->dialog);
  delete pending;
  return G_SOURCE_REMOVE;
}

void print_to_file(GVariant* parameters, GDBusMethodInvocation* invocation) {
  GtkPrintUnixDialog* dialog = open_dialog();
  if (!dialog) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", "no print dialog"));
    return;
  }
  const gchar* path = nullptr;
  g_variant_get(parameters, "(&s)", &path);
  gchar* uri = g_filename_to_uri(path, nullptr, nullptr);
  if (!uri) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", "not an absolute path"));
    return;
  }
  GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(dialog);
  gtk_print_settings_set_printer(settings, file_printer);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_unix_dialog_set_settings(dialog, settings);
  g_object_unref(settings);
  auto* pending = new PendingPrint{GTK_PRINT_UNIX_DIALOG(g_object_ref(dialog)), uri, invocation};
  g_free(uri);
  g_timeout_add(50, print_when_ready, pending);
}

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "Dialog") == 0) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", dialog_json().c_str()));
  } else if (g_strcmp0(method, "PrintToFile") == 0) {
    print_to_file(parameters, invocation);
  }
}

void register_print(GDBusConnection* bus) {
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  vtops_e2e::register_object(bus, object_path, interface_xml, &vtable);
}

const bool registered = vtops_e2e::add_driver(register_print);

}  // namespace
