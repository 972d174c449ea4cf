// Development builds: trust one extra CA, for the development service host only.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>

namespace vt::shell::gtk {

struct DevTrust {
  std::string ca_file;  // empty: nothing extra is trusted
  std::string host;     // the only host the CA vouches for
};

// Connects to the view's TLS-failure signal: a certificate for `host` that verifies against
// the CA is allowed for that host alone, and the load is repeated. `trust` must outlive the
// view.
void attach_dev_trust(WebKitWebView* view, const DevTrust* trust);

// Fetches the certificate of `trust->host`:`port` over a TLS connection that trusts only the
// CA, and allows it for the host, retrying every few seconds until the service answers.
// Page requests that never pass through a main-frame load (the offline page's probe) then
// reach the service too. `context` and `trust` must outlive the retries.
void prefetch_dev_certificate(WebKitWebContext* context, const DevTrust* trust, std::uint16_t port);

}  // namespace vt::shell::gtk
