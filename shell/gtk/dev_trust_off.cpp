// Programs built without a development CA trust the system's CAs only.
#include "shell/gtk/dev_trust.hpp"

namespace vt::shell::gtk {

void attach_dev_trust(WebKitWebView*, DevTrust*) {}

}  // namespace vt::shell::gtk
