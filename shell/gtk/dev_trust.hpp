// Development builds: trust one extra CA, for the development service host only. Only
// programs whose build variant carries a development CA link the real attach_dev_trust
// (dev_trust.cpp); every other program links dev_trust_off.cpp, so a release program holds
// none of this code.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vt::shell::gtk {

struct DevTrust {
  std::string_view ca_pem;   // the CA certificate, embedded at build time; empty: none
  std::string host;          // the only host the CA vouches for
  std::uint16_t port = 443;  // the service's port on that host
  bool fetching = false;     // a certificate fetch runs or has succeeded (main thread only)
};

// Connects to the view's TLS-failure signal: a certificate for `host` that verifies against
// the CA is allowed for that host alone, and the load is repeated. And once the view shows
// a local page (the offline page), fetches the service's certificate over a TLS connection
// that trusts only the CA, retrying every few seconds until the service answers, so that the
// offline page's probe, which is no main-frame load, reaches the service too. `trust` must
// outlive the view.
void attach_dev_trust(WebKitWebView* view, DevTrust* trust);

}  // namespace vt::shell::gtk
