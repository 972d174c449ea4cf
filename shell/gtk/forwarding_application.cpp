/*
 * Derives a GtkApplication type that overrides one virtual method, so the activation token from
 * the environment joins the platform data sent with a launch.
 */
#include "shell/gtk/forwarding_application.hpp"

namespace vt::shell::gtk {

namespace {

struct ForwardingApplication {
  GtkApplication parent;
};

struct ForwardingApplicationClass {
  GtkApplicationClass parent_class;
};

GType forwarding_application_get_type();
G_DEFINE_TYPE(ForwardingApplication, forwarding_application, GTK_TYPE_APPLICATION)

// Runs in the second launch, which hands its command line to the running copy.
void add_platform_data(GApplication* app, GVariantBuilder* builder) {
  // The parent's version runs first, since GTK adds its own entries there and they would be lost
  // without this call.
  G_APPLICATION_CLASS(forwarding_application_parent_class)->add_platform_data(app, builder);
  const gchar* token = g_getenv("XDG_ACTIVATION_TOKEN");
  // A GVariant string has to be valid UTF-8, while an environment variable can hold any bytes.
  // Unset, empty or invalid, it adds no entry.
  if (token && *token && g_utf8_validate(token, -1, nullptr)) {
    g_variant_builder_add(builder, "{sv}", activation_token_key, g_variant_new_string(token));
  }
}

void forwarding_application_class_init(ForwardingApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->add_platform_data = add_platform_data;
}

void forwarding_application_init(ForwardingApplication*) {}

}  // namespace

GtkApplication* forwarding_application_new(const char* id, GApplicationFlags flags) {
  return GTK_APPLICATION(g_object_new(forwarding_application_get_type(), "application-id", id,
                                      "flags", flags, nullptr));
}

}  // namespace vt::shell::gtk
