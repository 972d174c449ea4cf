// The navigation policy as the web-process extension applies it to the main frame's
// document requests before they leave.
#include "shell/webext/request_policy.hpp"
#include "src/navigation/policy.hpp"

namespace vt::shell::webext {

RequestPolicy make_request_policy(const GuardSettings& settings) {
  return [settings](std::string_view uri) {
    auto url = url::Url::parse(uri);
    if (!url) return RequestDecision::refuse;
    switch (classify_navigation(*url, settings.service_host, settings.default_service_host,
                                settings.bare_service_domain)) {
      case NavigationDecision::allow:
        return RequestDecision::send;
      case NavigationDecision::open_external:
        return RequestDecision::open_external;
      case NavigationDecision::deny:
        break;
    }
    return RequestDecision::refuse;
  };
}

}  // namespace vt::shell::webext
