/*
 * Derives the start values from two URL texts and the arguments. The given start URL is tried
 * first and the default second; the base URL and service host then come from whichever parsed, and
 * default_service_host fills in when that yields no host.
 */
#include "src/state/launch.hpp"

#include <algorithm>

namespace vt {

bool asks_to_start_hidden(std::span<const std::string> args) {
  return std::ranges::find(args, std::string_view("--hidden")) != args.end();
}

std::expected<StartValues, std::string> work_out_start(std::string_view start_url,
                                                       std::string_view default_start_url,
                                                       std::string_view default_service_host,
                                                       std::span<const std::string> args) {
  auto start = url::Url::parse(start_url);
  if (!start) start = url::Url::parse(default_start_url);
  if (!start) {
    // The second attempt has overwritten `start`, so the message carries the default's text and
    // error, not those of the first URL.
    return std::unexpected("the start URL `" + std::string(default_start_url) +
                           "` is not a URL: " + std::string(url::to_string(start.error())));
  }
  // Resolving "/" keeps scheme, host and port and drops path, query and fragment.
  auto base = url::Url::parse("/", *start);
  // A URL with an opaque path, such as "mailto:x", has no root to resolve "/" against, so the
  // start URL itself becomes the base.
  if (!base || base->has_opaque_path()) base = *start;

  StartValues v{{std::string(base->hostname()), *start, asks_to_start_hidden(args)}, *base};
  if (!base->has_host() || v.launch.service_host.empty()) {
    v.launch.service_host = std::string(default_service_host);
  }
  return v;
}

}  // namespace vt
