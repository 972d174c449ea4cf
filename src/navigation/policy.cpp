/*
 * Sorts a URL into allow, open_external or deny, looking at the scheme first, then the host, then
 * the path. What the earlier steps leave open falls to classify_by_host, which keeps only the
 * local asset host in the window and sends other hosts outside. A deny comes only from a scheme
 * that none of the checks names.
 */
#include "src/navigation/policy.hpp"

#include <array>

#include "shell/local_origin.hpp"

namespace vt {
namespace {

// Ordered; an entry ending in "/" is a prefix, any other entry is a page and its subtree.
constexpr std::array<std::string_view, 9> app_paths{
    "/operator", "/login",          "/auth/",           "/__/auth/",
    "/api/",     "/reset-password", "/forgot-password", "/profile/security",
    "/_next/",
};

// The entry "/login" matches "/login" and "/login/x" but not "/loginx"; the entry "/api/" matches
// "/api/x" but not "/api".
bool matches_entry(std::string_view path, std::string_view entry) {
  if (entry.ends_with('/')) return path.starts_with(entry);
  if (!path.starts_with(entry)) return false;
  const std::string_view rest = path.substr(entry.size());
  return rest.empty() || rest.front() == '/';
}

// Schemes decided without looking at host or path.
bool is_local_scheme(std::string_view scheme) {
  return scheme == "about" || scheme == "data" || scheme == "blob" || scheme == "asset" ||
         scheme == shell::local_asset_scheme;
}

bool is_handed_out_scheme(std::string_view scheme) {
  return scheme == "tel" || scheme == "sms" || scheme == "mailto";
}

// Sign-in at the identity provider runs in the user's browser, where their session lives.
bool is_browser_sign_in(std::string_view path) {
  return path.starts_with("/auth/desktop") || path.starts_with("/api/auth/idp/");
}

NavigationDecision classify_by_host(std::string_view host) {
  return host == shell::local_asset_host ? NavigationDecision::allow
                                         : NavigationDecision::open_external;
}

}  // namespace

bool is_app_path(std::string_view path) {
  // "/en/login" is tested as "/login" and "/en" as "/", while "/english" stays whole because "g"
  // follows the prefix.
  if (path.starts_with("/en")) {
    const std::string_view rest = path.substr(3);
    if (rest.empty() || rest.front() == '/') path = rest;
  }
  if (path.empty()) path = "/";
  for (std::string_view entry : app_paths) {
    if (matches_entry(path, entry)) return true;
  }
  return false;
}

NavigationDecision classify_navigation(const url::Url& url, std::string_view service_host,
                                       std::string_view default_service_host,
                                       std::string_view bare_service_domain) {
  const std::string_view scheme = url.scheme();
  const std::string_view host = url.hostname();
  if (is_local_scheme(scheme)) return NavigationDecision::allow;
  if (is_handed_out_scheme(scheme)) return NavigationDecision::open_external;
  if (scheme == "http") {
    // Plain http is only for a service running on this machine.
    if (host != "localhost" && host != "127.0.0.1") return NavigationDecision::open_external;
  } else if (scheme != "https") {
    return NavigationDecision::deny;
  }

  // Reached by https and by http on the two loopback names. The bare domain counts as the service
  // only while the service host is the default one; with another service host it is treated like a
  // foreign host.
  const bool is_service_host =
      host == service_host || (service_host == default_service_host && host == bare_service_domain);
  if (!is_service_host) return classify_by_host(host);

  const std::string_view path = url.pathname();
  // Has to come before is_app_path: these paths also match the entries "/auth/" and "/api/" and
  // would otherwise stay in the window.
  if (is_browser_sign_in(path)) return NavigationDecision::open_external;
  if (is_app_path(path)) return NavigationDecision::allow;
  // A service page outside app_paths opens externally, unless the service host is itself the local
  // asset host.
  return classify_by_host(host);
}

}  // namespace vt
