// The bridge baseline: one web view whose page calls a reply handler registered in the
// page's own (default) world, answered at once with a fixed small JSON text. No isolated
// world, no relay, no permission check, no command: what WebKitGTK itself costs per round
// trip, for bench/bridge/run to hold the client's bridge against.
//   bare_reply URL [CA_PEM]
// With CA_PEM, a server certificate that chains to that CA is trusted for the host that
// presented it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

constexpr const char* handler_name = "vtbench";  // the page looks for this handler
// About the size of the client's desktop_info answer.
constexpr const char* answer =
    R"({"id":0,"ok":true,"value":{"version":"0.1.0","platform":"linux","arch":"x86_64",)"
    R"("channel":"download","closeAction":"tray","autostart":false}})";

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer) {
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), answer);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

gboolean on_tls_error(WebKitWebView* view, char* failing_uri, GTlsCertificate* cert,
                      GTlsCertificateFlags, gpointer data) {
  auto* ca = static_cast<GTlsCertificate*>(data);
  if (ca == nullptr || g_tls_certificate_verify(cert, nullptr, ca) != 0) return FALSE;
  GUri* uri = g_uri_parse(failing_uri, G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr || g_uri_get_host(uri) == nullptr) {
    if (uri != nullptr) g_uri_unref(uri);
    return FALSE;
  }
  webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view), cert,
                                                    g_uri_get_host(uri));
  g_uri_unref(uri);
  webkit_web_view_load_uri(view, failing_uri);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s URL [CA_PEM]\n", argv[0]);
    return 2;
  }
  GTlsCertificate* ca = nullptr;
  if (argc > 2) {
    GError* error = nullptr;
    ca = g_tls_certificate_new_from_file(argv[2], &error);
    if (ca == nullptr) {
      std::fprintf(stderr, "%s: %s\n", argv[2], error->message);
      g_error_free(error);
      return 2;
    }
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::vtbench", G_CALLBACK(on_message),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler_name,
                                                                         nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Vantiro Ops");  // the title the e2e harness looks for
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  g_object_unref(content);  // the view holds it
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_error), ca);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);

  gtk_main();
  if (ca != nullptr) g_object_unref(ca);
  return 0;
}
