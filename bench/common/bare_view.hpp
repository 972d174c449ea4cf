// What the bare WebKitGTK baselines share: one 1440x900 window with one web view loading the
// URL of argv[1], trusting the CA of argv[2] (if given) for the hosts whose certificates chain
// to it — the same dev-CA trust the client's demo and test builds use. Nothing else, so the
// client's cost over plain WebKitGTK can be measured.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace bench {

inline gboolean on_tls_error(WebKitWebView* view, char* failing_uri, GTlsCertificate* cert,
                             GTlsCertificateFlags, gpointer data) {
  auto* ca = static_cast<GTlsCertificate*>(data);
  if (ca == nullptr || g_tls_certificate_verify(cert, nullptr, ca) != 0) {
    return FALSE;  // let WebKit show its error page
  }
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

// Runs the window until it is closed; `content` (may be nullptr) is taken over by the view.
// Answers the process exit status.
inline int run_bare_view(int argc, char** argv, WebKitUserContentManager* content) {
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

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Vantiro Ops");  // the title the e2e harness looks for
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view =
      content ? webkit_web_view_new_with_user_content_manager(content) : webkit_web_view_new();
  if (content) g_object_unref(content);  // the view holds it
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_error), ca);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);

  gtk_main();
  if (ca != nullptr) g_object_unref(ca);
  return 0;
}

}  // namespace bench
