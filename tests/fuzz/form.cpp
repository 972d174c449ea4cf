// application/x-www-form-urlencoded reading; what is read serialises and reads back the same.
#include <cstdint>

#include "tests/fuzz/fuzz_input.hpp"
#include "url/form_urlencoded.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vt::url::FormPairs pairs = vt::url::parse_form(vt::fuzz::text_of(data, size));
  if (!pairs.empty()) (void)vt::url::form_get(pairs, pairs.front().first);
  if (vt::url::parse_form(vt::url::serialize_form(pairs)) != pairs) __builtin_trap();
  return 0;
}
