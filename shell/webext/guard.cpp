#include "shell/webext/guard.hpp"

#include <cstring>
#include <memory>
#include <string>

#include "shell/gtk/handle.hpp"
#include "shell/webext/messages.hpp"

namespace vt::shell::webext {

namespace {

struct Guard {
  RequestPolicy policy;
};

// The request already carries its fetch metadata here: "document" marks exactly the main
// frame's own navigations and their redirect hops ("iframe" for subframes), so iframes and
// subresources are never judged.
bool is_main_frame_document(WebKitURIRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  if (!headers) return false;
  const char* dest = soup_message_headers_get_one(headers, "Sec-Fetch-Dest");
  return dest && std::strcmp(dest, "document") == 0;
}

// Cancelling the request alone makes the frame commit an empty page; stopping the frame's
// load first keeps the current page and ends the navigation as cancelled.
void stop_main_frame(WebKitWebPage* page) {
  // Deprecated without a successor; it is still the web process's one way to the main frame
  // at this point.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!frame) return;
  gtk::GObjectPtr<JSCContext> js(webkit_frame_get_js_context(frame));
  if (!js) return;
  gtk::GObjectPtr<JSCValue> result(jsc_context_evaluate(js.get(), "window.stop()", -1));
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse*,
                         gpointer data) {
  if (!is_main_frame_document(request)) return FALSE;
  const char* uri = webkit_uri_request_get_uri(request);
  if (!uri) return FALSE;
  const RequestDecision decision = static_cast<Guard*>(data)->policy(uri);
  if (decision == RequestDecision::send) return FALSE;
  stop_main_frame(page);
  if (decision == RequestDecision::open_external) {
    WebKitUserMessage* message = webkit_user_message_new(std::string(open_external_message).c_str(),
                                                         g_variant_new_string(uri));
    webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
  }
  return TRUE;  // the request is not sent
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer data) {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), data);
}

}  // namespace

void install_guard(WebKitWebExtension* extension, RequestPolicy policy) {
  // Lives as long as the web process.
  auto* guard = new Guard{std::move(policy)};
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), guard);
}

}  // namespace vt::shell::webext
