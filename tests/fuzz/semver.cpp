// Semantic versions: reading, canonical text and order. Input: "<a>\n<b>".
#include <cstdint>

#include "semver/semver.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [a_text, b_text] = vt::fuzz::split(vt::fuzz::text_of(data, size));
  (void)vt::semver::strip_v(a_text);
  auto a = vt::semver::parse(a_text);
  if (!a) return 0;
  // The canonical text is the text read: the grammar has one way to write each version.
  if (vt::semver::to_string(*a) != a_text) __builtin_trap();
  auto b = vt::semver::parse(b_text);
  if (!b) return 0;
  const auto ab = vt::semver::compare(*a, *b);
  const auto ba = vt::semver::compare(*b, *a);
  if ((ab < 0) != (ba > 0) || (ab == 0) != (ba == 0)) __builtin_trap();
  if ((ab == 0) != (a_text == b_text)) __builtin_trap();
  return 0;
}
