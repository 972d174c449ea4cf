// The update manifest: reading, choosing this build's entry, its date and version.
#include <array>
#include <cstdint>
#include <string>

#include "semver/semver.hpp"
#include "tests/fuzz/fuzz_input.hpp"
#include "update/manifest.hpp"
#include "update/rfc3339.hpp"

// Takes a manifest through the updater's steps in order, stopping quietly where the text is
// unreadable or has no entry for the keys; it checks no results, so only a crash or sanitizer
// report counts as a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto manifest = vt::update::read_manifest(vt::fuzz::text_of(data, size));
  if (!manifest) return 0;
  if (manifest->pub_date) (void)vt::update::parse_rfc3339(*manifest->pub_date);
  const std::array<std::string, 2> keys{"linux-x86_64-deb", "linux-x86_64"};
  auto entry = vt::update::choose_entry(*manifest, keys);
  if (!entry) return 0;
  auto announced = vt::semver::parse(entry->version);
  auto current = vt::semver::parse("0.1.0");
  if (announced && current) (void)vt::update::is_update(*announced, *current, false);
  return 0;
}
