#include "shell/linux/allocator_pace.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace vt::shell {
namespace {

TEST(AllocatorPace, RelaxesTheEnginesScavengerAndGivesItsPeriodBack) {
  // Without the engine in the process there is nothing to set, and nothing breaks.
  AllocatorPace before;
  EXPECT_FALSE(before.available());
  before.relax(true);

  void* engine = dlopen("libjavascriptcoregtk-4.1.so.0", RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(engine, nullptr) << dlerror();
  auto* period = static_cast<double*>(dlsym(engine, "pas_scavenger_period_in_milliseconds"));
  ASSERT_NE(period, nullptr) << "the engine's allocator no longer offers its period";
  const double engine_period = *period;

  AllocatorPace pace;
  ASSERT_TRUE(pace.available());
  for (bool relaxed : {true, true, false, true, false}) {
    pace.relax(relaxed);
    EXPECT_EQ(*period, relaxed ? relaxed_scavenge_period_ms : engine_period) << relaxed;
  }
}

}  // namespace
}  // namespace vt::shell
