// A test whose tool is missing skips on a developer's machine; in CI (CI=true), which installs
// every tool itself, a missing one is a fault of the set-up and fails the test instead of
// passing it unseen.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace vt::testing_support {

inline bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci && std::string_view(ci) == "true";
}

}  // namespace vt::testing_support

#define VT_SKIP_UNLESS_CI(why)                                             \
  do {                                                                     \
    if (::vt::testing_support::in_ci()) FAIL() << "needed in CI: " << why; \
    GTEST_SKIP() << why;                                                   \
  } while (false)
