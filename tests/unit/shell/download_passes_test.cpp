/*
 * Checks that a pass admits one download of its address within its lifetime, with the time given
 * by the test instead of read from a clock.
 */
#include "shell/download_passes.hpp"

#include <gtest/gtest.h>

namespace vt::shell {
namespace {

using namespace std::chrono_literals;
// An hour past the clock's zero, so that t0 is not a default time point.
constexpr auto t0 = DownloadPasses::Clock::time_point{} + 1h;

TEST(DownloadPasses, APassAdmitsOneDownloadOfItsAddressForAFewSeconds) {
  DownloadPasses passes;
  passes.give("https://svc.example/a.png", t0);
  EXPECT_FALSE(passes.take("https://svc.example/b.png", t0 + 1s)) << "another address";
  EXPECT_TRUE(passes.take("https://svc.example/a.png", t0 + 1s));
  EXPECT_FALSE(passes.take("https://svc.example/a.png", t0 + 1s)) << "used once only";

  passes.give("https://svc.example/a.png", t0);
  // Exactly at the end of the lifetime the pass is already void.
  EXPECT_FALSE(passes.take("https://svc.example/a.png", t0 + DownloadPasses::lifetime))
      << "expired";

  passes.give("https://svc.example/a.png", t0);
  passes.clear();
  EXPECT_FALSE(passes.take("https://svc.example/a.png", t0)) << "gone with its document";
}

TEST(DownloadPasses, ManyPassesKeepOnlyTheNewest) {
  DownloadPasses passes;
  // Counts up to and including max_passes, giving one pass too many: number 0, the oldest, must go
  // and number 1 stay.
  for (std::size_t i = 0; i <= DownloadPasses::max_passes; ++i)
    passes.give("https://svc.example/" + std::to_string(i), t0);
  EXPECT_FALSE(passes.take("https://svc.example/0", t0));
  EXPECT_TRUE(passes.take("https://svc.example/1", t0));
  EXPECT_TRUE(passes.take("https://svc.example/" + std::to_string(DownloadPasses::max_passes), t0));
}

}  // namespace
}  // namespace vt::shell
