#include "shell/acl/url_pattern.hpp"

namespace vt::shell {
namespace {

constexpr std::string_view wildcard = "*";

// Position of the first unescaped `stop` character in `text`, or its size.
std::size_t find_unescaped(std::string_view text, std::string_view stops) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (stops.find(text[i]) != std::string_view::npos) {
      return i;
    }
  }
  return text.size();
}

// Whether the text ends in a "*" that is a wildcard rather than an escaped character.
bool ends_with_wildcard(std::string_view text) {
  bool wildcard_last = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    wildcard_last = text[i] == '*';
    if (text[i] == '\\') ++i;
  }
  return wildcard_last;
}

// The origin part is compared exactly, so nothing in it may look like pattern syntax.
bool has_pattern_syntax(std::string_view text) {
  return text.find_first_of("*\\(){}+?@") != std::string_view::npos;
}

std::expected<WildcardPattern, std::string> component(std::string_view name,
                                                      std::string_view text) {
  auto p = WildcardPattern::parse(text);
  if (!p) return std::unexpected(std::string(name) + ": " + p.error());
  return p;
}

}  // namespace

std::expected<UrlPattern, std::string> parse_url_pattern(std::string_view text) {
  const std::size_t scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) {
    return std::unexpected(std::string("expected scheme://host"));
  }
  const std::string_view scheme = text.substr(0, scheme_end);
  std::string_view rest = text.substr(scheme_end + 3);

  const std::size_t authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  rest = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  if (authority.empty()) return std::unexpected(std::string("expected a host"));
  if (has_pattern_syntax(scheme) || has_pattern_syntax(authority)) {
    return std::unexpected(std::string("scheme, host and port must be written out"));
  }
  // The URL parser puts scheme, host and port in the form page addresses have: lower case,
  // IDNA, and no port when it is the scheme's default.
  const std::string origin = std::string(scheme) + "://" + std::string(authority) + "/";
  auto parsed = url::Url::parse(origin);
  if (!parsed || !parsed->has_host() || parsed->hostname().empty()) {
    return std::unexpected("not a scheme, host and port: " + origin);
  }

  const std::size_t path_end = find_unescaped(rest, "?#");
  std::string_view path = rest.substr(0, path_end);
  // "*?" would make the wildcard optional in URL Pattern syntax instead of starting the query.
  if (path_end < rest.size() && rest[path_end] == '?' && ends_with_wildcard(path)) {
    return std::unexpected(std::string("pathname: unsupported pattern syntax `?`"));
  }
  rest.remove_prefix(path_end);
  std::string_view search, hash;
  if (rest.starts_with('?')) {
    const std::size_t search_end = find_unescaped(rest.substr(1), "#") + 1;
    search = rest.substr(1, search_end - 1);
    rest.remove_prefix(search_end);
  }
  if (rest.starts_with('#')) hash = rest.substr(1);

  if (path.empty() || path == "/") path = wildcard;
  if (search.empty()) search = wildcard;
  if (hash.empty()) hash = wildcard;

  auto pathname = component("pathname", path);
  if (!pathname) return std::unexpected(pathname.error());
  auto query = component("search", search);
  if (!query) return std::unexpected(query.error());
  auto fragment = component("hash", hash);
  if (!fragment) return std::unexpected(fragment.error());
  return UrlPattern{std::string(parsed->scheme()),
                    std::string(parsed->hostname()),
                    std::string(parsed->port()),
                    std::move(*pathname),
                    std::move(*query),
                    std::move(*fragment)};
}

bool matches(const UrlPattern& pattern, const url::Url& url) {
  return url.scheme() == pattern.scheme && url.hostname() == pattern.hostname &&
         url.port() == pattern.port && pattern.pathname.matches(url.pathname()) &&
         pattern.search.matches(url.query()) && pattern.hash.matches(url.fragment());
}

}  // namespace vt::shell
