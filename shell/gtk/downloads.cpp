#include "shell/gtk/downloads.hpp"

namespace vt::shell::gtk {

namespace {

// Claims the decision and names no destination: should the cancellation not have taken
// effect yet, the engine still has nowhere to write.
gboolean on_decide_destination(WebKitDownload*, gchar*, gpointer) {
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  webkit_download_cancel(download);
}

}  // namespace

void refuse_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace vt::shell::gtk
