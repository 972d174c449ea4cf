// The web-process extension's entry point: WebKit loads the module from the program's install
// folder and calls this with the window's settings. The program's navigation rule is linked in.
#include <webkit2/webkit-web-extension.h>

#include <string>

#include "shell/webext/frame_watch.hpp"
#include "shell/webext/guard.hpp"
#include "shell/webext/messages.hpp"
#include "shell/webext/pace.hpp"

namespace {

std::string lookup(GVariant* data, std::string_view key) {
  const char* value = nullptr;
  if (data && g_variant_is_of_type(data, G_VARIANT_TYPE("a{ss}")) &&
      g_variant_lookup(data, std::string(key).c_str(), "&s", &value)) {
    return value;
  }
  return {};
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* user_data) {
  namespace webext = vt::shell::webext;
  auto* data = const_cast<GVariant*>(user_data);
  vt::shell::NavigationHosts hosts{lookup(data, webext::service_host_key),
                                   lookup(data, webext::default_service_host_key),
                                   lookup(data, webext::bare_service_domain_key)};
  webext::install_guard(extension,
                        webext::make_request_policy(std::move(hosts), vt::shell::navigation_rule));
  webext::watch_frames(extension);
  webext::install_pace(extension);
}
