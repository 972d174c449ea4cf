#include "shell/webext/guard.hpp"

#include <cstring>
#include <memory>
#include <string>

#include "shell/handle.hpp"
#include "shell/webext/frame_watch.hpp"
#include "shell/webext/messages.hpp"

namespace vt::shell::webext {

namespace {

template <typename T>
using GObjectPtr = Handle<T, g_object_unref>;

struct Guard {
  RequestPolicy policy;
  // A script world of the guard's own: the page can replace its window.stop, not this one's.
  GObjectPtr<WebKitScriptWorld> world{webkit_script_world_new_with_name("vtops-guard")};
};

// The request already carries its fetch metadata here when its address is potentially
// trustworthy: "document" marks exactly the main frame's own navigations and their redirect
// hops ("iframe" for subframes), so iframes and subresources are never judged. The engine
// leaves the metadata off requests to other addresses (plain http on a named host, and every
// hop after one); the main frame's navigation is then the request for the page's own address,
// or a hop whose redirecting response was for it: the page's address follows its main
// frame's navigation request by request.
bool is_main_frame_document(WebKitWebPage* page, WebKitURIRequest* request,
                            WebKitURIResponse* redirected) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* dest = headers ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
  if (dest) return std::strcmp(dest, "document") == 0;
  const char* page_uri = webkit_web_page_get_uri(page);
  if (!page_uri) return false;
  const char* address =
      redirected ? webkit_uri_response_get_uri(redirected) : webkit_uri_request_get_uri(request);
  return address && std::strcmp(address, page_uri) == 0;
}

// A frame's own document (its first request or a redirect hop); an object or embed element
// may hold a document too.
bool is_frame_document(WebKitURIRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* dest = headers ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
  if (!dest) return false;
  for (const char* kind : {"iframe", "frame", "object", "embed"}) {
    if (std::strcmp(dest, kind) == 0) return true;
  }
  return false;
}

// Cancelling the request alone makes the frame commit an empty page; stopping the frame's
// load first keeps the current page and ends the navigation as cancelled.
void stop_main_frame(WebKitWebPage* page, WebKitScriptWorld* world) {
  // Deprecated without a successor; it is still the web process's one way to the main frame
  // at this point.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!frame) return;
  GObjectPtr<JSCContext> js(webkit_frame_get_js_context_for_script_world(frame, world));
  if (!js) return;
  GObjectPtr<JSCValue> result(jsc_context_evaluate(js.get(), "window.stop()", -1));
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                         WebKitURIResponse* redirected, gpointer data) {
  const char* uri = webkit_uri_request_get_uri(request);
  if (!is_main_frame_document(page, request, redirected)) {
    if (is_frame_document(request)) note_frame_request(page, uri);
    return FALSE;
  }
  if (!uri) return FALSE;
  auto* guard = static_cast<Guard*>(data);
  const NavigationDecision decision = guard->policy(uri);
  if (decision == NavigationDecision::allow) return FALSE;
  stop_main_frame(page, guard->world.get());
  if (decision == NavigationDecision::open_external) {
    WebKitUserMessage* message = webkit_user_message_new(std::string(open_external_message).c_str(),
                                                         g_variant_new_string(uri));
    webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
  }
  return TRUE;  // the request is not sent
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer data) {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), data);
  WebKitUserMessage* ready =
      webkit_user_message_new(std::string(guard_ready_message).c_str(), nullptr);
  webkit_web_page_send_message_to_view(page, ready, nullptr, nullptr, nullptr);
}

}  // namespace

void install_guard(WebKitWebExtension* extension, RequestPolicy policy) {
  // Lives as long as the web process.
  auto* guard = new Guard{std::move(policy)};
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), guard);
}

}  // namespace vt::shell::webext
