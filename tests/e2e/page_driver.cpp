// A GTK module for the end-to-end cases (GTK_MODULES=<absolute path of this library>): lets the
// runner run a script in whatever page the process's web view shows, local pages included,
// which the test service cannot reach. It adds an object to the process's session-bus
// connection; the runner calls it through the bus name the client owns, com.morlund.vantiro.ops:
//   /org/vtops/e2e/PageDriver  org.vtops.e2e.PageDriver.Run(s body) -> (s json)
// body is the body of an async function run in the page's own world; the answer is its
// result as JSON text. Nothing of this is built into the client.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

#include "driver.hpp"

namespace vtops_e2e {

std::vector<DriverInit>& drivers() {
  static std::vector<DriverInit> all;
  return all;
}

bool add_driver(DriverInit init) {
  drivers().push_back(init);
  return true;
}

void register_object(GDBusConnection* bus, const char* path, const char* xml,
                     const GDBusInterfaceVTable* vtable) {
  GError* error = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, &error);
  if (!node) {
    g_warning("driver: %s", error->message);
    g_error_free(error);
    return;
  }
  if (!g_dbus_connection_register_object(bus, path, node->interfaces[0], vtable, nullptr, nullptr,
                                         &error)) {
    g_warning("driver: %s", error->message);
    g_error_free(error);
  }
  g_dbus_node_info_unref(node);
}

}  // namespace vtops_e2e

namespace {

constexpr const char* object_path = "/org/vtops/e2e/PageDriver";
constexpr const char* interface_xml = R"XML(<node>
  <interface name="org.vtops.e2e.PageDriver">
    <method name="Run">
      <arg name="body" type="s" direction="in"/>
      <arg name="json" type="s" direction="out"/>
    </method>
  </interface>
</node>)XML";

WebKitWebView* find_view(GtkWidget* widget) {
  if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  WebKitWebView* found = nullptr;
  for (GList* c = children; c && !found; c = c->next)
    found = find_view(GTK_WIDGET(c->data));
  g_list_free(children);
  return found;
}

WebKitWebView* any_view() {
  GList* windows = gtk_window_list_toplevels();
  WebKitWebView* found = nullptr;
  for (GList* w = windows; w && !found; w = w->next)
    found = find_view(GTK_WIDGET(w->data));
  g_list_free(windows);
  return found;
}

void on_finished(GObject* source, GAsyncResult* result, gpointer data) {
  auto* invocation = static_cast<GDBusMethodInvocation*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  if (!value) {
    g_dbus_method_invocation_take_error(invocation, error);
    return;
  }
  // undefined has no JSON form: it becomes null.
  gchar* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", json ? json : "null"));
  g_free(json);
  g_object_unref(value);
}

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  WebKitWebView* view = any_view();
  if (!view) {
    g_dbus_method_invocation_return_error_literal(invocation, G_IO_ERROR, G_IO_ERROR_NOT_FOUND,
                                                  "no web view in this process");
    return;
  }
  const gchar* body = nullptr;
  g_variant_get(parameters, "(&s)", &body);
  webkit_web_view_call_async_javascript_function(view, body, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_finished, invocation);
}

void register_page_driver(GDBusConnection* bus) {
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  vtops_e2e::register_object(bus, object_path, interface_xml, &vtable);
}

const bool registered = vtops_e2e::add_driver(register_page_driver);

}  // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_warning("page driver: no session bus: %s", error->message);
    g_error_free(error);
    return;
  }
  for (vtops_e2e::DriverInit init : vtops_e2e::drivers())
    init(bus);
  // The connection stays referenced for the life of the process, as the objects need it.
}
