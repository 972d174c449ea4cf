// Host parsing and serialisation: domains (through IDNA), IPv4, IPv6 and opaque hosts.
// Private to lib/url.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace vt::url {

// Parses `input` as a host and appends its serialisation to `out`. `is_opaque` is true for
// URLs whose scheme is not special. `out` is left as it was on failure.
std::expected<void, ParseError> parse_host(std::string_view input, bool is_opaque,
                                           std::string& out);

}  // namespace vt::url
