// UTF-8 checks and the Encoding Standard's replacing decoder. Private to lib/url.
#pragma once

#include <string>
#include <string_view>

namespace vt::url {

constexpr bool is_ascii(std::string_view s) {
  for (char ch : s) {
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

bool is_valid_utf8(std::string_view bytes);

// Appends `bytes` as UTF-8, each maximal ill-formed subsequence replaced by U+FFFD, as the
// Encoding Standard's "UTF-8 decode without BOM" does (a leading BOM is kept).
void append_utf8_replacing(std::string& out, std::string_view bytes);

}  // namespace vt::url
