// URL patterns of the permission tables: which page addresses a grant admits.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shell/acl/wildcard_pattern.hpp"
#include "url/url.hpp"

namespace vt::shell {

// Scheme, host and port are matched exactly; path, query and fragment as wildcard patterns.
// Username and password are not part of the form and never restrict a match.
struct UrlPattern {
  std::string scheme;    // lower case, as the URL parser gives it
  std::string hostname;  // serialised host ("[::1]" for IPv6)
  std::string port;      // "" for the scheme's default port
  WildcardPattern pathname;
  WildcardPattern search;  // against the query, without "?"
  WildcardPattern hash;    // against the fragment, without "#"
};

// Reads "scheme://host[:port][path][?query][#fragment]", splitting the text as the URL
// Pattern standard's constructor string does. An empty or missing query or fragment becomes
// "*", and so does an empty path or the path "/". The scheme, host and port are written out;
// wildcards there are refused.
std::expected<UrlPattern, std::string> parse_url_pattern(std::string_view text);

bool matches(const UrlPattern& pattern, const url::Url& url);

}  // namespace vt::shell
