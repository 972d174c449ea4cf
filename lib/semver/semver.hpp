// Semantic Versioning 2.0.0: parsing, canonical text and a total order.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vt::semver {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre = {};    // pre-release identifiers, without the "-" and the dots
  std::vector<std::string> build = {};  // build-metadata identifiers, without the "+" and the dots
};

// Accepts exactly the Semantic Versioning 2.0.0 grammar: no "v" prefix, no whitespace,
// no leading zeros in major/minor/patch or numeric pre-release identifiers, non-empty
// identifiers of [0-9A-Za-z-]. Major/minor/patch must fit in 64 bits; numeric pre-release
// identifiers are kept as text and may be of any length. The error says what is wrong.
std::expected<Version, std::string> parse(std::string_view text);

// Canonical text: major.minor.patch[-pre][+build].
std::string to_string(const Version& v);

// Semantic Versioning precedence, then build metadata so that the order is total:
// no build part ranks below any build part, and build identifiers are compared like
// pre-release ones (numbers as numbers, below non-numbers; a shorter list below a longer
// one with the same beginning). Build numbers may have leading zeros, so equal numbers
// are told apart by length: "1" < "01" < "2".
// Result is equal exactly when all fields are equal.
std::strong_ordering compare(const Version& a, const Version& b);

inline std::strong_ordering operator<=>(const Version& a, const Version& b) {
  return compare(a, b);
}
inline bool operator==(const Version& a, const Version& b) {
  return compare(a, b) == 0;
}

// Removes every leading "v": announced versions are often written "v0.2.0".
std::string strip_v(std::string_view text);

}  // namespace vt::semver
