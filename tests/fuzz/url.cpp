// URL parsing alone and against a base. Input: "<input>" or "<base>\n<input>".
#include <cassert>
#include <cstdint>

#include "tests/fuzz/fuzz_input.hpp"
#include "url/url.hpp"

namespace {

// What holds for every URL the parser returns: the getters stay inside the serialisation,
// and parsing the serialisation again gives the same URL.
void check(const vt::url::Url& u) {
  std::size_t total = u.protocol().size() + u.username().size() + u.password().size() +
                      u.host().size() + u.pathname().size() + u.search().size() + u.hash().size();
  if (total > u.href().size()) __builtin_trap();
  (void)u.origin();
  auto again = vt::url::Url::parse(u.href());
  if (!again || again->href() != u.href()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = vt::fuzz::text_of(data, size);
  if (auto alone = vt::url::Url::parse(text)) check(*alone);
  const auto [base_text, input] = vt::fuzz::split(text);
  if (auto base = vt::url::Url::parse(base_text)) {
    if (auto joined = vt::url::Url::parse(input, *base)) check(*joined);
  }
  (void)vt::url::domain_to_ascii(base_text);
  return 0;
}
