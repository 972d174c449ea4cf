// HTTPS GET with verified TLS, the whole body in memory (libcurl).
#pragma once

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

struct HttpRequest {
  std::string url;
  std::string accept;
  std::string user_agent;
  std::size_t max_body = 0;         // a longer body ends the request with an error
  std::function<bool()> cancelled;  // polled while the transfer runs; may be empty
};

struct HttpResponse {
  long status = 0;
  ByteBuffer body;
};

// Sends exactly the Accept and User-Agent headers besides what HTTP itself needs. Redirects
// are followed (HTTPS only). A stalled transfer (under one byte per second for a minute)
// ends with an error, so a hanging server cannot block later checks for good.
std::expected<HttpResponse, std::string> http_get(const HttpRequest& request,
                                                  const TlsTrust& trust);

}  // namespace vt::shell
