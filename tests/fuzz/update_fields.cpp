// The updater's small readers. The first byte picks one: publication date, package form,
// platform keys, endpoint placeholders.
#include <cstdint>
#include <span>

#include "tests/fuzz/fuzz_input.hpp"
#include "update/endpoint.hpp"
#include "update/manifest.hpp"
#include "update/package_form.hpp"
#include "update/rfc3339.hpp"

// Sends the input after its first byte to one of four readers; only the date branch checks the
// values it gets back, the others just have to survive the call.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte there is nothing to pick by, and size - 1 would wrap around.
  if (size == 0) return 0;
  const std::uint8_t pick = data[0] % 4;
  const std::string_view rest = vt::fuzz::text_of(data + 1, size - 1);
  if (pick == 0) {
    auto date = vt::update::parse_rfc3339(rest);
    // Second 60 is let through because RFC 3339 allows leap seconds.
    if (date && (date->month < 1 || date->month > 12 || date->day < 1 || date->day > 31 ||
                 date->hour > 23 || date->minute > 59 || date->second > 60 ||
                 date->nanosecond > 999'999'999))
      __builtin_trap();
  } else if (pick == 1) {
    if (auto form = vt::update::package_form(std::span(data + 1, size - 1))) {
      (void)vt::update::accepted_on(*form, "linux");
      (void)vt::update::accepted_on(*form, "windows");
    }
  } else if (pick == 2) {
    const auto [os, more] = vt::fuzz::split(rest);
    // "linux\nx86_64\ndeb" gives the three parts in turn; a missing part is empty, and further
    // newlines stay in kind.
    const auto [arch, kind] = vt::fuzz::split(more);
    (void)vt::update::platform_keys(os, arch, kind);
  } else {
    const auto [endpoint, version] = vt::fuzz::split(rest);
    (void)vt::update::fill_endpoint(endpoint, version, "linux", "x86_64", "deb");
  }
  return 0;
}
