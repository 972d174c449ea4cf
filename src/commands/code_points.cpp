#include "src/commands/code_points.hpp"

#include <algorithm>

namespace vt {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at the start of `s`, or, when there is none, the
// length of the maximal ill-formed subpart to replace (at least 1).
struct Sequence {
  std::size_t length;
  bool well_formed;
};

Sequence next_sequence(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, true};
  std::size_t needed = 0;
  unsigned char lower = 0x80, upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;  // overlong
    if (lead == 0xED) upper = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;  // overlong
    if (lead == 0xF4) upper = 0x8F;  // above U+10FFFF
  } else {
    return {1, false};
  }
  for (std::size_t i = 1; i <= needed; ++i) {
    if (i >= s.size()) return {i, false};
    const unsigned char c = byte(i);
    if (c < lower || c > upper) return {i, false};
    lower = 0x80;
    upper = 0xBF;
  }
  return {needed + 1, true};
}

}  // namespace

std::string cut_to_code_points(std::string_view text, std::size_t limit) {
  std::string out;
  out.reserve(std::min(text.size(), limit * 4));
  for (std::size_t count = 0; count < limit && !text.empty(); ++count) {
    const Sequence seq = next_sequence(text);
    if (seq.well_formed) {
      out += text.substr(0, seq.length);
    } else {
      out += replacement;
    }
    text.remove_prefix(seq.length);
  }
  return out;
}

}  // namespace vt
