// What decides the web process's document requests: the program's navigation rule (a plain
// function, shell/navigation_rule.hpp), applied by the extension.
#pragma once

#include <functional>
#include <string_view>

#include "shell/navigation_rule.hpp"

namespace vt::shell::webext {

using RequestPolicy = std::function<NavigationDecision(std::string_view uri)>;
using NavigationRule = NavigationDecision (*)(const url::Url&, const NavigationHosts&);

// `rule` bound to the window's hosts; an address that does not parse is refused.
[[nodiscard]] RequestPolicy make_request_policy(NavigationHosts hosts, NavigationRule rule);

}  // namespace vt::shell::webext
