// Where a main-frame navigation goes: the program decides, each backend carries it out (its
// window, and an engine process of its own where it has one).
#pragma once

#include <string>

#include "url/url.hpp"

namespace vt::shell {

enum class NavigationDecision {
  allow,          // the window shows it
  open_external,  // the window stays; the address goes to the system opener
  deny,           // the window stays; nothing opens
};

// The host names the navigation rule depends on, known at start.
struct NavigationHosts {
  std::string service_host;
  std::string default_service_host;
  std::string bare_service_domain;
};

// The program's rule with every host given: a plain function of URLs and names, so that a
// backend can carry it into a process of the web engine's own. Defined by the program.
[[nodiscard]] NavigationDecision navigation_rule(const url::Url& url, const NavigationHosts& hosts);

}  // namespace vt::shell
