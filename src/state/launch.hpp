// What start-up works out from the start URL and the command line.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace vt {

struct LaunchOptions {
  std::string service_host;
  url::Url start_url;
  bool start_hidden = false;
};

struct StartValues {
  LaunchOptions launch;
  url::Url base_url;
};

// The start URL (or the built-in default when it does not parse), the service base URL
// (path "/", no query or fragment), the service host, and the start-hidden flag.
// Fails only when neither URL text parses.
[[nodiscard]] std::expected<StartValues, std::string> work_out_start(
    std::string_view start_url, std::string_view default_start_url,
    std::string_view default_service_host, std::span<const std::string> args);

// True when one argument, program path included, is exactly "--hidden".
[[nodiscard]] bool asks_to_start_hidden(std::span<const std::string> args);

}  // namespace vt
