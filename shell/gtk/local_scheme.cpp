/*
 * Answers requests under the local asset scheme from the asset table. register_local_scheme() ties
 * the scheme to answer(), which checks the host, looks up the path and finishes the request with a
 * memory stream or, through fail(), with an error.
 */
#include "shell/gtk/local_scheme.hpp"

#include <string>

#include "shell/gtk/handle.hpp"
#include "shell/local_origin.hpp"
#include "url/url.hpp"

namespace vt::shell::gtk {

namespace {

void fail(WebKitURISchemeRequest* request, const char* message) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void answer(WebKitURISchemeRequest* request, gpointer data) {
  const auto* assets = static_cast<const AssetTable*>(data);
  auto url = url::Url::parse(webkit_uri_scheme_request_get_uri(request));
  // Only the one local host exists; anything else under the scheme is not ours to serve.
  if (!url || url->hostname() != local_asset_host) return fail(request, "no such local page");
  auto served = serve_local_path(*assets, url->pathname());
  if (!served) return fail(request, "local page unavailable");

  // The stream may be read after this function returns, so the body moves to the heap. The GBytes
  // points into that string and deletes it with its last reference.
  auto* body = new std::string(std::move(served->body));
  GBytesPtr bytes(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  const gint64 length = static_cast<gint64>(g_bytes_get_size(bytes.get()));
  // The stream holds its own reference, so ours can go, but only after the length was read.
  bytes.reset();

  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), length));
  const std::string type(served->content_type);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_local_scheme(WebKitWebContext* context, const AssetTable* assets) {
  const std::string scheme(local_asset_scheme);
  // The const_cast only fits the table into a gpointer; answer() casts it back to const and does
  // not write to it.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer,
                                         const_cast<AssetTable*>(assets), nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), scheme.c_str());
}

}  // namespace vt::shell::gtk
