/*
 * Checks that a saved window record is moved and shrunk to fit the monitors present now. Each case
 * passes a record, a list of work areas and a default size to fit_to_work_areas and compares the
 * returned record with the expected one. The cases cover lost monitors, extreme coordinates,
 * incomplete sizes and an empty monitor list, and a last test covers the fields that fitting must
 * leave alone.
 */
#include "shell/files/window_placement.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace vt::shell {
namespace {

// Sets has_position as well, since x and y count as a saved position only with that flag.
WindowStateRecord placed(int x, int y, int width, int height) {
  WindowStateRecord r;
  r.x = x;
  r.y = y;
  r.width = width;
  r.height = height;
  r.has_position = true;
  return r;
}

// Leaves has_position unset, so the fitted record must come back without a position too: 800 by
// 600 stays as it is, and nothing is invented for x and y.
WindowStateRecord sized(int width, int height) {
  WindowStateRecord r;
  r.width = width;
  r.height = height;
  return r;
}

// The primary monitor with a top panel, and a second one to its right.
const std::vector<WorkArea> two_monitors = {{0, 28, 1920, 1052}, {1920, 0, 1280, 1024}};
const std::vector<WorkArea> one_monitor = {{0, 0, 1280, 1024}};

// A window is pushed back by its overhang: on the second monitor x may reach 1920 + 1280 - 1000 =
// 2200, so 2800 becomes 2200. Across the seam the larger share decides: from 1800 to 2800, 120
// columns lie on the first monitor and 880 on the second, so x becomes 1920.
TEST(WindowPlacement, FitsSavedWindowsIntoTheMonitorsOfNow) {
  const struct {
    const char* what;
    WindowStateRecord saved;
    std::vector<WorkArea> areas;
    WindowStateRecord fitted;
  } cases[] = {
      {"inside: unchanged", placed(100, 100, 1440, 900), two_monitors, placed(100, 100, 1440, 900)},
      {"on the second monitor", placed(2000, 50, 1000, 700), two_monitors,
       placed(2000, 50, 1000, 700)},
      {"over the right edge of the second", placed(2800, 50, 1000, 700), two_monitors,
       placed(2200, 50, 1000, 700)},
      {"mostly on the second, across the seam", placed(1800, 100, 1000, 700), two_monitors,
       placed(1920, 100, 1000, 700)},
      {"under the panel", placed(10, 0, 800, 600), two_monitors, placed(10, 28, 800, 600)},
      {"the monitor it was on is gone", placed(2000, 50, 1000, 700), one_monitor,
       placed(280, 50, 1000, 700)},
      {"far off, negative", placed(-2147483647 - 1, -2147483647 - 1, 800, 600), two_monitors,
       placed(0, 28, 800, 600)},
      {"far off, positive", placed(INT_MAX, INT_MAX, 800, 600), one_monitor,
       placed(480, 424, 800, 600)},
      {"enormous", placed(0, 0, INT_MAX, INT_MAX), two_monitors, placed(0, 28, 1920, 1052)},
      {"enormous and far off", placed(INT_MAX, -5, INT_MAX, INT_MAX), one_monitor,
       placed(0, 0, 1280, 1024)},
      {"enormous without position", sized(INT_MAX, 500), two_monitors, sized(1920, 500)},
      {"size without position fits", sized(800, 600), two_monitors, sized(800, 600)},
      // Found by fuzzing: one side recorded is no size, whatever the other holds.
      {"half a size, enormous", placed(-2147483647 - 1, INT_MAX, INT_MAX, 0), two_monitors,
       placed(0, 28 + 1052 - 900, 0, 0)},
      {"no monitors known", placed(-99999, 5, INT_MAX, 7), {}, placed(-99999, 5, INT_MAX, 7)},
      {"monitors of no size are not monitors",
       placed(5000, 5000, 800, 600),
       {{0, 0, 0, 0}, {0, 0, 1280, 1024}},
       placed(480, 424, 800, 600)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The default 1440 by 900 matters only where no full size was saved: the half-size row lands
    // at y 28 + 1052 - 900 = 180 and its size comes back as 0 by 0.
    const WindowStateRecord got = fit_to_work_areas(c.saved, c.areas, 1440, 900);
    EXPECT_EQ(got.x, c.fitted.x);
    EXPECT_EQ(got.y, c.fitted.y);
    EXPECT_EQ(got.width, c.fitted.width);
    EXPECT_EQ(got.height, c.fitted.height);
    EXPECT_EQ(got.has_position, c.fitted.has_position);
  }
}

// A record without a size leaves the window at its default size; that one must fit too.
TEST(WindowPlacement, TheDefaultSizeCountsWhenNoneWasSaved) {
  WindowStateRecord unsized;
  unsized.x = 1000;
  unsized.y = 900;
  unsized.has_position = true;
  const WindowStateRecord in_large = fit_to_work_areas(unsized, one_monitor, 800, 600);
  // With 800 by 600 assumed, the position is pulled back to 1280 - 800 = 480 and 1024 - 600 = 424,
  // while the size stays 0 so that the default still applies.
  EXPECT_EQ(in_large, placed(480, 424, 0, 0));
  const std::vector<WorkArea> small = {{0, 0, 1024, 768}};
  // Here the default itself is too large for 1024 by 768, so the reduced size has to be written
  // into the record; leaving 0 would bring the oversized default back.
  EXPECT_EQ(fit_to_work_areas(unsized, small, 1440, 900), placed(0, 0, 1024, 768));
}

TEST(WindowPlacement, KeepsEveryOtherPartOfTheRecord) {
  // The position lies outside the monitor, so the record really is changed on its way through.
  WindowStateRecord r = placed(5000, 5000, 800, 600);
  r.maximized = r.visible = r.fullscreen = true;
  r.decorated = false;
  const WindowStateRecord got = fit_to_work_areas(r, one_monitor, 1440, 900);
  EXPECT_TRUE(got.maximized && got.visible && got.fullscreen && !got.decorated);
}

}  // namespace
}  // namespace vt::shell
