/*
 * Decides whether an announced version counts as an update; equal versions never do, even with
 * downgrades allowed.
 */
#include "update/manifest.hpp"

namespace vt::update {

bool is_update(const semver::Version& announced, const semver::Version& current,
               bool allow_downgrades) {
  const auto order = semver::compare(announced, current);
  return allow_downgrades ? order != 0 : order > 0;
}

}  // namespace vt::update
