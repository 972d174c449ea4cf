// HTTPS GET with verified TLS, the whole body in memory (libcurl).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "support/byte_buffer.hpp"

namespace vt::shell {

// Who vouches for a server. The system's CA store, unless the request goes to `dev_host`
// (scheme https, port `dev_port`): development builds trust their own CA for their own
// service only, never in place of the system store elsewhere.
struct TlsTrust {
  std::string_view dev_ca_pem;  // empty in release builds
  std::string dev_host;
  std::uint16_t dev_port = 443;
  bool accept_invalid_certs = false;
  bool accept_invalid_hostnames = false;
  bool allow_plain_http = false;
};

// A transfer slower than `bytes_per_second`, on average over `window`, ends with an error.
struct SpeedFloor {
  long bytes_per_second = 1;
  std::chrono::seconds window{60};
};

// The proxy for one address, as the desktop's proxy settings name it: "direct://" for none,
// otherwise "<scheme>://[user[:password]@]host[:port]" with scheme http, https, socks,
// socks4, socks4a or socks5 (socks and socks5 resolve names at the proxy). An empty answer
// leaves the choice to libcurl's own rules (the proxy environment variables).
using ProxyLookup = std::function<std::string(std::string_view url)>;

struct HttpRequest {
  std::string url;
  std::string accept;
  std::string user_agent;
  std::size_t max_body = 0;  // a longer body ends the request with an error
  // The whole request, redirects included, ends with an error after this long; zero: never.
  std::chrono::milliseconds deadline{0};
  SpeedFloor floor;
  std::function<bool()> cancelled;  // polled while the transfer runs; may be empty
  ProxyLookup proxy_for;            // asked for every address requested; may be empty
};

struct HttpResponse {
  long status = 0;
  ByteBuffer body;  // of an answer outside 200-299, only its beginning (max_error_body)
};

// A body announced by Content-Length is given at most this much room before it arrives; the
// rest grows as bytes come, so a length a host merely claims costs nothing.
inline constexpr std::size_t max_reserved_body = 8u << 20;
// Of an answer outside 200-299 only the status counts; this much of its body is read, no more.
inline constexpr std::size_t max_error_body = 64u << 10;

// Sends exactly the Accept and User-Agent headers besides what HTTP itself needs. Redirects
// are followed (HTTPS only, unless plain HTTP is allowed).
std::expected<HttpResponse, std::string> http_get(const HttpRequest& request,
                                                  const TlsTrust& trust);

}  // namespace vt::shell
