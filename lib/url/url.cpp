#include "url/url.hpp"

namespace vt::url {

std::string_view to_string(ParseError e) {
  switch (e) {
    case ParseError::invalid_scheme:
      return "invalid scheme";
    case ParseError::invalid_host:
      return "invalid host";
    case ParseError::invalid_port:
      return "invalid port";
    case ParseError::invalid_credentials:
      return "invalid credentials";
    case ParseError::invalid_base:
      return "invalid base";
  }
  return "unknown error";
}

// URL Standard #default-port
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// The getters read the serialisation (see url.hpp), so each is the matching getter of the URL
// API (URL Standard #api) without its own steps.

// URL Standard #concept-url-scheme
std::string_view Url::scheme() const {
  return std::string_view(href_).substr(0, scheme_end_);
}

// URL Standard #dom-url-protocol
std::string_view Url::protocol() const {
  return std::string_view(href_).substr(0, scheme_end_ + 1);
}

// URL Standard #dom-url-username
std::string_view Url::username() const {
  return std::string_view(href_).substr(username_start_, username_end_ - username_start_);
}

// URL Standard #dom-url-password
std::string_view Url::password() const {
  return std::string_view(href_).substr(password_start_, password_end_ - password_start_);
}

// URL Standard #dom-url-host
std::string_view Url::host() const {
  if (!has_host()) return {};
  return std::string_view(href_).substr(host_start_, path_start_ - host_start_);
}

// URL Standard #dom-url-hostname
std::string_view Url::hostname() const {
  if (!has_host()) return {};
  return std::string_view(href_).substr(host_start_, host_end_ - host_start_);
}

// URL Standard #dom-url-port
std::string_view Url::port() const {
  if (!port_) return {};
  return std::string_view(href_).substr(host_end_ + 1, path_start_ - host_end_ - 1);
}

// URL Standard #dom-url-pathname (the URL path serializer)
std::string_view Url::pathname() const {
  const std::uint32_t end = has_query()      ? query_start_ - 1
                            : has_fragment() ? fragment_start_ - 1
                                             : static_cast<std::uint32_t>(href_.size());
  return std::string_view(href_).substr(path_start_, end - path_start_);
}

// URL Standard #concept-url-query
std::string_view Url::query() const {
  if (!has_query()) return {};
  const std::uint32_t end =
      has_fragment() ? fragment_start_ - 1 : static_cast<std::uint32_t>(href_.size());
  return std::string_view(href_).substr(query_start_, end - query_start_);
}

// URL Standard #dom-url-search
std::string_view Url::search() const {
  const std::string_view q = query();
  if (q.empty()) return {};
  return std::string_view(href_).substr(query_start_ - 1, q.size() + 1);
}

// URL Standard #concept-url-fragment
std::string_view Url::fragment() const {
  if (!has_fragment()) return {};
  return std::string_view(href_).substr(fragment_start_);
}

// URL Standard #dom-url-hash
std::string_view Url::hash() const {
  if (fragment().empty()) return {};
  return std::string_view(href_).substr(fragment_start_ - 1);
}

// URL Standard #concept-url-origin, serialised as the origin getter
// (URL Standard #dom-url-origin) does: "null" for an opaque origin.
std::string Url::origin() const {
  const std::string_view s = scheme();
  if (s == "blob") {
    // "blob": no blob URL entries here, so step 1 never applies; 2 to 5, the origin of the URL
    // the blob was made for, when that is an HTTP(S) or file URL.
    const auto inner = Url::parse(pathname());
    if (inner &&
        (inner->scheme() == "http" || inner->scheme() == "https" || inner->scheme() == "file")) {
      return inner->origin();
    }
    return "null";
  }
  // "ftp", "http", "https", "ws", "wss": the tuple origin, serialised.
  if (s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp") {
    std::string out(protocol());
    out.append("//");
    out.append(host());
    return out;
  }
  // "file" (where the standard leaves the choice, an opaque origin) and anything else.
  return "null";
}

}  // namespace vt::url
