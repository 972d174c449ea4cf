#include "src/navigation/navigation_handler.hpp"

#include "src/navigation/policy.hpp"

namespace vt {

shell::NavigationHandler make_navigation_handler(shell::App& app, std::string service_host) {
  return [&app, host = std::move(service_host)](const url::Url& url) {
    switch (classify_navigation(url, host)) {
      case NavigationDecision::Allow:
        return true;
      case NavigationDecision::OpenExternal:
        app.opener().open_url(url.href());
        return false;
      case NavigationDecision::Deny:
        return false;
    }
    return false;
  };
}

}  // namespace vt
