#include "src/navigation/navigation_handler.hpp"

#include "src/navigation/policy.hpp"

namespace vt {

shell::NavigationHandler make_navigation_handler(shell::App& app, std::string service_host) {
  return [&app, host = std::move(service_host)](const url::Url& url) {
    switch (classify_navigation(url, host)) {
      case NavigationDecision::allow:
        return true;
      case NavigationDecision::open_external:
        app.opener().open_url(url.href());
        return false;
      case NavigationDecision::deny:
        return false;
    }
    return false;
  };
}

}  // namespace vt
