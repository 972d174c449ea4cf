/*
 * Accepts a link only as the second of exactly two arguments, when it parses and its scheme is
 * listed, and returns the parsed form.
 */
#include <algorithm>

#include "shell/facilities/deep_link.hpp"
#include "url/url.hpp"

namespace vt::shell {

std::optional<std::string> accepted_link(std::span<const std::string> args,
                                         std::span<const std::string> schemes) {
  if (args.size() != 2) return std::nullopt;
  auto url = url::Url::parse(args[1]);
  if (!url || std::ranges::find(schemes, url->scheme()) == schemes.end()) return std::nullopt;
  return std::string(url->href());
}

}  // namespace vt::shell
