// The web-process extension: the navigation policy, applied to the main frame's document
// requests before they leave. Loaded by the web process from the program's install folder.
#include <webkit2/webkit-web-extension.h>

#include <string>

#include "shell/webext/guard.hpp"
#include "shell/webext/messages.hpp"
#include "src/navigation/policy.hpp"

namespace {

// Finds the string stored under `key` in a string-to-string dictionary; null data, another type or
// a missing key gives an empty string. The "&s" format borrows the text from `data`, and the
// std::string return value makes the copy that outlives it.
std::string lookup(GVariant* data, std::string_view key) {
  const char* value = nullptr;
  if (data && g_variant_is_of_type(data, G_VARIANT_TYPE("a{ss}")) &&
      g_variant_lookup(data, std::string(key).c_str(), "&s", &value)) {
    return value;
  }
  return {};
}

}  // namespace

// WebKit looks this function up by its exact name when it loads the module, hence the C linkage
// and the export.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* user_data) {
  namespace webext = vt::shell::webext;
  // GLib's variant functions take a non-const pointer; the data is only read here.
  auto* data = const_cast<GVariant*>(user_data);
  const std::string service_host = lookup(data, webext::service_host_key);
  const std::string default_host = lookup(data, webext::default_service_host_key);
  const std::string bare_domain = lookup(data, webext::bare_service_domain_key);
  // The hosts are captured by copy, so the callback does not depend on this function's locals.
  webext::install_guard(extension, [=](std::string_view uri) {
    auto url = vt::url::Url::parse(uri);
    if (!url) return webext::RequestDecision::refuse;
    switch (vt::classify_navigation(*url, service_host, default_host, bare_domain)) {
      case vt::NavigationDecision::allow:
        return webext::RequestDecision::send;
      case vt::NavigationDecision::open_external:
        return webext::RequestDecision::open_external;
      // Leaves the switch for the final refuse, which also covers a value that no case names.
      case vt::NavigationDecision::deny:
        break;
    }
    return webext::RequestDecision::refuse;
  });
}
