/*
 * Turns an address string into a navigation decision, through a closure that holds its own hosts.
 */
#include "shell/webext/request_policy.hpp"

namespace vt::shell::webext {

RequestPolicy make_request_policy(NavigationHosts hosts, NavigationRule rule) {
  return [hosts = std::move(hosts), rule](std::string_view uri) {
    auto url = url::Url::parse(uri);
    return url ? rule(*url, hosts) : NavigationDecision::deny;
  };
}

}  // namespace vt::shell::webext
