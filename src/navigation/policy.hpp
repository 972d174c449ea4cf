// Which URLs the window may show, which go to the user's browser and which are refused.
#pragma once

#include <string_view>

#include "shell/navigation_rule.hpp"
#include "url/url.hpp"

namespace vt {

using NavigationDecision = shell::NavigationDecision;

// True for the service's pages that belong in the window (the operator area and the
// sign-in pages it depends on), with or without a leading "/en".
bool is_app_path(std::string_view path);

// True for a page of the service that stays in the window: what the policy allows, less the
// program's own local pages and the address schemes that carry no page of the service
// (about:, data:, blob:).
bool is_in_app_address(const url::Url& url, std::string_view service_host);

// Decides with the compiled-in default service host and its bare domain.
NavigationDecision classify_navigation(const url::Url& url, std::string_view service_host);

// As above with the two compiled-in hosts given explicitly, so tests need no build variant.
NavigationDecision classify_navigation(const url::Url& url, std::string_view service_host,
                                       std::string_view default_service_host,
                                       std::string_view bare_service_domain);

}  // namespace vt
