// The navigation policy as the plain function a backend carries into the web engine's own
// process, where no build variant's compiled-in hosts are at hand.
#include "shell/navigation_rule.hpp"

#include "src/navigation/policy.hpp"

namespace vt::shell {

NavigationDecision navigation_rule(const url::Url& url, const NavigationHosts& hosts) {
  return classify_navigation(url, hosts.service_host, hosts.default_service_host,
                             hosts.bare_service_domain);
}

}  // namespace vt::shell
