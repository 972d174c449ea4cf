// Texts fixed at compile time but made from constants, so that a message and the limit it
// names cannot disagree.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vt {

// `n` in decimal.
constexpr std::string decimal_text(std::size_t n) {
  std::string out;
  do {
    out.insert(out.begin(), static_cast<char>('0' + n % 10));
    n /= 10;
  } while (n != 0);
  return out;
}

// The text `make()` returns, kept in static storage: a std::string made at compile time
// cannot outlive the evaluation that made it.
template <auto make>
inline constexpr auto fixed_text_chars = [] {
  std::array<char, make().size()> out{};
  const std::string text = make();
  std::ranges::copy(text, out.begin());
  return out;
}();

template <auto make>
inline constexpr std::string_view fixed_text{fixed_text_chars<make>.data(),
                                             fixed_text_chars<make>.size()};

}  // namespace vt
