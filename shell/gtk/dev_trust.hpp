// Development builds: trust one extra CA, for the development service host only.
#pragma once

#include <webkit2/webkit2.h>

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

}  // namespace vt::shell::gtk
