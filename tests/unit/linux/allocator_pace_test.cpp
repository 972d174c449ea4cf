#include "shell/linux/allocator_pace.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

// Symbols of the test program itself, exported (the program is linked with its symbols in
// the dynamic table) so that they are found as a library's would be.
extern "C" {
alignas(8) int vt_pace_test_int = 1;
alignas(8) unsigned char vt_pace_test_bytes[16] = {1};
alignas(8) double vt_pace_test_double = 1;
// Eight bytes that are not a double's: code (never run), and an object one byte off a
// double's alignment.
void vt_pace_test_code();
extern unsigned char vt_pace_test_odd[8];
}
asm(R"(.pushsection .text
.globl vt_pace_test_code
.type vt_pace_test_code, %function
.balign 8
vt_pace_test_code: .fill 8, 1, 0
.size vt_pace_test_code, 8
.popsection
.pushsection .data
.globl vt_pace_test_odd
.type vt_pace_test_odd, %object
.balign 8
.byte 0
vt_pace_test_odd: .fill 8, 1, 0
.size vt_pace_test_odd, 8
.popsection)");

namespace vt::shell {
namespace {

TEST(AllocatorPace, TouchesOnlyAnExportedEightByteObject) {
  EXPECT_TRUE(is_double_variable(&vt_pace_test_double));
  EXPECT_FALSE(is_double_variable(&vt_pace_test_int)) << "4 bytes";
  EXPECT_FALSE(is_double_variable(vt_pace_test_bytes)) << "16 bytes";
  EXPECT_FALSE(is_double_variable(vt_pace_test_bytes + 8)) << "inside another object";
  EXPECT_FALSE(is_double_variable(reinterpret_cast<const void*>(&vt_pace_test_code))) << "code";
  EXPECT_FALSE(is_double_variable(reinterpret_cast<const void*>(&dladdr1))) << "a function";
  EXPECT_FALSE(is_double_variable(vt_pace_test_odd)) << "misaligned";
  EXPECT_FALSE(is_double_variable(nullptr));
}

TEST(AllocatorPace, RelaxesTheEnginesScavengerAndGivesItsPeriodBack) {
  // Without the engine in the process there is nothing to set, and nothing breaks.
  AllocatorPace before;
  EXPECT_FALSE(before.available());
  before.relax(true);

  void* engine = dlopen("libjavascriptcoregtk-4.1.so.0", RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(engine, nullptr) << dlerror();
  auto* period = static_cast<double*>(dlsym(engine, scavenge_period_symbol));
  ASSERT_NE(period, nullptr) << "the engine's allocator no longer offers its period";
  ASSERT_TRUE(is_double_variable(period)) << "the engine's period is no longer a double";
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
