// The policy with the build's own default service host and bare domain.
#include "shell/context/app_config.hpp"
#include "src/navigation/policy.hpp"

namespace vt {

bool is_in_app_address(const url::Url& url, std::string_view service_host) {
  const std::string_view scheme = url.scheme();
  return (scheme == "https" || scheme == "http") &&
         classify_navigation(url, service_host) == NavigationDecision::allow;
}

NavigationDecision classify_navigation(const url::Url& url, std::string_view service_host) {
  const BuildVariant& variant = app_config().variant;
  return classify_navigation(url, service_host, variant.default_service_host,
                             variant.bare_service_domain);
}

}  // namespace vt
