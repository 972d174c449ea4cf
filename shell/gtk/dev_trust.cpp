/*
 * Lets the web view accept the development service's certificate by two routes. A main load that
 * fails on TLS is checked against the CA and repeated, while a committed local page starts a
 * background connection that obtains the certificate in advance. Both end by allowing that
 * certificate for the one host in the view's web context. The background route passes a single
 * `Prefetch` from callback to callback until a connection succeeds.
 */
#include "shell/gtk/dev_trust.hpp"

#include "shell/gtk/handle.hpp"
#include "shell/local_origin.hpp"
#include "url/url.hpp"

namespace vt::shell::gtk {

namespace {

// The caller owns the result, which is null when the PEM text cannot be parsed; both callers then
// leave the default behaviour in place.
GTlsCertificate* load_ca(std::string_view pem) {
  return g_tls_certificate_new_from_pem(pem.data(), static_cast<gssize>(pem.size()), nullptr);
}

// Whether the CA vouches for `certificate` as the server `host`:`port`.
bool vouches(GTlsCertificate* ca, GTlsCertificate* certificate, const std::string& host,
             std::uint16_t port) {
  GObjectPtr<GSocketConnectable> identity(g_network_address_new(host.c_str(), port));
  // Zero means that no check failed: neither the chain to `ca`, nor the host name, nor the
  // validity period.
  return g_tls_certificate_verify(certificate, identity.get(), ca) == 0;
}

// Returning FALSE leaves the failure to the engine's own handling; TRUE says that it was dealt
// with here.
gboolean on_tls_errors(WebKitWebView* view, gchar* failing_uri, GTlsCertificate* certificate,
                       GTlsCertificateFlags, gpointer data) {
  const auto* trust = static_cast<const DevTrust*>(data);
  auto url = url::Url::parse(failing_uri);
  if (!url || url->hostname() != trust->host) return FALSE;

  GObjectPtr<GTlsCertificate> ca(load_ca(trust->ca_pem));
  if (!ca) return FALSE;
  const std::string host(url->hostname());
  if (!vouches(ca.get(), certificate, host, url->port_number().value_or(443))) return FALSE;

  // The exception must be in place before the reload, which would otherwise fail on the same
  // certificate.
  webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view), certificate,
                                                    host.c_str());
  webkit_web_view_load_uri(view, failing_uri);
  return TRUE;
}

constexpr guint prefetch_retry_seconds = 3;

// Owned by the running fetch: `on_load_changed` creates it, retries reuse it, and `on_connected`
// deletes it after a successful connection. `context` and `trust` are borrowed.
struct Prefetch {
  WebKitWebContext* context;
  DevTrust* trust;
  GObjectPtr<GTlsCertificate> ca;
};

void start_prefetch(Prefetch* job);

gboolean on_accept_certificate(GTlsConnection*, GTlsCertificate* peer, GTlsCertificateFlags,
                               gpointer data) {
  const auto* job = static_cast<const Prefetch*>(data);
  return vouches(job->ca.get(), peer, job->trust->host, job->trust->port);
}

// Only the development CA vouches for this connection: without a database every peer
// certificate comes to accept-certificate, which checks it against the CA alone.
void on_client_event(GSocketClient*, GSocketClientEvent event, GSocketConnectable*,
                     GIOStream* connection, gpointer data) {
  // At this event the TLS connection exists but its handshake has not begun, so the database and
  // handler set here still govern it.
  if (event != G_SOCKET_CLIENT_TLS_HANDSHAKING) return;
  g_tls_connection_set_database(G_TLS_CONNECTION(connection), nullptr);
  g_signal_connect(connection, "accept-certificate", G_CALLBACK(on_accept_certificate), data);
}

void on_connected(GObject* source, GAsyncResult* result, gpointer data) {
  auto* job = static_cast<Prefetch*>(data);
  GObjectPtr<GSocketClient> client(G_SOCKET_CLIENT(source));  // started by start_prefetch
  GObjectPtr<GSocketConnection> connection(
      g_socket_client_connect_to_host_finish(client.get(), result, nullptr));
  client.reset();
  // A rejected certificate ends up here just like an unreachable host, and both are tried again
  // after 3 seconds with the same job.
  if (!connection) {
    g_timeout_add_seconds(
        prefetch_retry_seconds,
        [](gpointer d) -> gboolean {
          start_prefetch(static_cast<Prefetch*>(d));
          return G_SOURCE_REMOVE;
        },
        job);
    return;
  }
  // For TLS the client returns a TCP wrapper; the certificate belongs to the TLS stream inside it.
  GIOStream* tls =
      g_tcp_wrapper_connection_get_base_io_stream(G_TCP_WRAPPER_CONNECTION(connection.get()));
  GTlsCertificate* peer = g_tls_connection_get_peer_certificate(G_TLS_CONNECTION(tls));
  if (peer) {
    webkit_web_context_allow_tls_certificate_for_host(job->context, peer, job->trust->host.c_str());
  }
  g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
  delete job;
}

void start_prefetch(Prefetch* job) {
  // This reference is deliberately not released here: `on_connected` adopts it once the attempt
  // ends.
  GSocketClient* client = g_socket_client_new();
  g_socket_client_set_tls(client, TRUE);
  g_signal_connect(client, "event", G_CALLBACK(on_client_event), job);
  g_socket_client_connect_to_host_async(client, job->trust->host.c_str(), job->trust->port, nullptr,
                                        on_connected, job);
}

// Only while a local page is shown: a normal start never opens a TLS connection of its own.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* trust = static_cast<DevTrust*>(data);
  if (event != WEBKIT_LOAD_COMMITTED || trust->fetching) return;
  auto url = url::Url::parse(webkit_web_view_get_uri(view));
  if (!url || url->scheme() != local_asset_scheme) return;
  GObjectPtr<GTlsCertificate> ca(load_ca(trust->ca_pem));
  if (!ca) return;
  // Set only once the CA has parsed, and not cleared afterwards, so later local pages start no
  // second fetch.
  trust->fetching = true;
  start_prefetch(new Prefetch{webkit_web_view_get_context(view), trust, std::move(ca)});
}

}  // namespace

void attach_dev_trust(WebKitWebView* view, DevTrust* trust) {
  if (trust->ca_pem.empty()) return;
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), trust);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), trust);
}

}  // namespace vt::shell::gtk
