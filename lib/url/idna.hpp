// UTS #46 ToASCII through ICU with the URL Standard's non-strict options. Private to lib/url.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vt::url {

// ToASCII of well-formed UTF-8 with CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off,
// CheckBidi and CheckJoiners on, nontransitional. nullopt when UTS #46 records an error.
std::optional<std::string> unicode_to_ascii(std::string_view utf8);

}  // namespace vt::url
