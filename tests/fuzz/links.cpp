// Links of the program's scheme: a link leads to an operator page of the service or nowhere.
#include <cstdint>

#include "src/navigation/links.hpp"
#include "tests/fuzz/fuzz_input.hpp"

// Feeds the same text to the path check and to the link resolver, and traps if an accepted path
// was altered or a resolved link leaves the base's origin or the allowed pages.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vt::url::Url base = *vt::url::Url::parse("https://www.vantiro.example/operator");
  const std::string_view text = vt::fuzz::text_of(data, size);
  if (auto path = vt::sanitize_operator_path(text)) {
    if (*path != text) __builtin_trap();
  }
  auto target = vt::link_target(text, base);
  if (!target) return 0;
  if (target->origin() != base.origin()) __builtin_trap();
  const std::string_view path = target->pathname();
  // The slash in each prefix matters: "/operator/x" passes, while "/operatorx" traps.
  const bool operator_page = path == "/operator" || path.starts_with("/operator/") ||
                             path == "/en/operator" || path.starts_with("/en/operator/") ||
                             path.starts_with("/auth/link/");
  if (!operator_page) __builtin_trap();
  return 0;
}
