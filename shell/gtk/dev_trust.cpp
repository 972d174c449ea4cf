#include "shell/gtk/dev_trust.hpp"

#include "shell/gtk/gobject_ptr.hpp"
#include "url/url.hpp"

namespace vt::shell::gtk {

namespace {

gboolean on_tls_errors(WebKitWebView* view, gchar* failing_uri, GTlsCertificate* certificate,
                       GTlsCertificateFlags, gpointer data) {
  const auto* trust = static_cast<const DevTrust*>(data);
  auto url = url::Url::parse(failing_uri);
  if (!url || url->hostname() != trust->host) return FALSE;

  GError* raw = nullptr;
  GObjectPtr<GTlsCertificate> ca(g_tls_certificate_new_from_file(trust->ca_file.c_str(), &raw));
  GErrorPtr error(raw);
  if (!ca) return FALSE;
  const std::string host(url->hostname());
  GObjectPtr<GSocketConnectable> identity(
      g_network_address_new(host.c_str(), url->port_number().value_or(443)));
  if (g_tls_certificate_verify(certificate, identity.get(), ca.get()) != 0) return FALSE;

  webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view), certificate,
                                                    host.c_str());
  webkit_web_view_load_uri(view, failing_uri);
  return TRUE;
}

}  // namespace

void attach_dev_trust(WebKitWebView* view, const DevTrust* trust) {
  if (trust->ca_file.empty()) return;
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors),
                   const_cast<DevTrust*>(trust));
}

}  // namespace vt::shell::gtk
