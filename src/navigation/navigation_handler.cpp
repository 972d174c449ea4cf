/*
 * Binds classify_navigation to one service host, which the returned handler holds as its own
 * string.
 */
#include "src/navigation/navigation_handler.hpp"

#include "src/navigation/policy.hpp"

namespace vt {

shell::NavigationHandler make_navigation_handler(std::string service_host) {
  return [host = std::move(service_host)](const url::Url& url) {
    return classify_navigation(url, host);
  };
}

}  // namespace vt
