#include "shell/webext/frame_watch.hpp"

#include <string>

#include "shell/handle.hpp"
#include "shell/webext/messages.hpp"

namespace vt::shell::webext {

namespace {

// scheme://host:port, or empty for an address without one (about:, data:); the port as
// GLib reports it (-1 when absent), which is all the comparison needs.
std::string origin_of(const char* uri) {
  if (!uri) return {};
  Handle<GUri, g_uri_unref> parsed(g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr));
  if (!parsed || !g_uri_get_host(parsed.get())) return {};
  return std::string(g_uri_get_scheme(parsed.get())) + "://" + g_uri_get_host(parsed.get()) + ":" +
         std::to_string(g_uri_get_port(parsed.get()));
}

// A frame's window object is made before any of its scripts run, so the window hears of the
// frame before the frame can ask for anything. A frame without an origin of its own in its
// address (about:blank, about:srcdoc) has its maker's: a foreign maker was reported already.
void on_window_object_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  if (webkit_frame_is_main_frame(frame)) return;
  const std::string origin = origin_of(webkit_frame_get_uri(frame));
  if (origin.empty() || origin == origin_of(webkit_web_page_get_uri(page))) return;
  WebKitUserMessage* message =
      webkit_user_message_new(std::string(foreign_frame_message).c_str(), nullptr);
  webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
}

}  // namespace

void watch_frames(WebKitWebExtension*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}

}  // namespace vt::shell::webext
