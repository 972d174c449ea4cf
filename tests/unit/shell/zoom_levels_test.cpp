/*
 * Checks the list of zoom steps and the functions that move along it or test a factor against its
 * range. The first test fixes the values of the list, and the walking test then takes the list
 * itself as its expectation. Factors may be off by a tiny amount and still count as a step, so
 * moving on from a value read back does not get stuck on the same step.
 */
#include "shell/zoom_levels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vt::shell {
namespace {

TEST(ZoomLevels, StepsAreTheBrowsersOnes) {
  const std::vector<double> want{0.30, 0.50, 0.67, 0.80, 0.90, 1.00, 1.10,
                                 1.20, 1.33, 1.50, 1.70, 2.00, 2.40, 3.00};
  const auto steps = zoom_steps();
  EXPECT_EQ(std::vector<double>(steps.begin(), steps.end()), want);
}

TEST(ZoomLevels, MovesToTheNeighbouringStep) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double factor, larger, smaller;
  } cases[] = {
      {1.00, 1.10, 0.90},
      {0.90, 1.00, 0.80},
      {1.33, 1.50, 1.20},
      {0.67, 0.80, 0.50},
      {2.40, 3.00, 2.00},
      // Between steps: the step on either side.
      {1.05, 1.10, 1.00},
      {1.25, 1.33, 1.20},
      {0.40, 0.50, 0.30},
      {2.99, 3.00, 2.40},
      // A step read back with a tiny error is still that step.
      {1.1000000001, 1.20, 1.00},
      {1.0999999999, 1.20, 1.00},
      {0.6666666667, 0.80, 0.50},
      // The ends stay; beyond them the nearest end.
      {0.30, 0.50, 0.30},
      {3.00, 3.00, 2.40},
      {0.10, 0.30, 0.30},
      {5.00, 3.00, 3.00},
      {0.0, 0.30, 0.30},
      {-1.0, 0.30, 0.30},
      // No finite number: back to 100 %.
      {inf, 1.00, 1.00},
      {-inf, 1.00, 1.00},
      {nan, 1.00, 1.00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    EXPECT_DOUBLE_EQ(larger_zoom(c.factor), c.larger);
    EXPECT_DOUBLE_EQ(smaller_zoom(c.factor), c.smaller);
  }
}

TEST(ZoomLevels, WalksEveryStepBothWays) {
  const auto steps = zoom_steps();
  // After i moves up stands at steps[i] and down at steps[size - 1 - i]. With 14 steps, i = 13
  // leaves each at the end where the other began.
  double up = steps.front(), down = steps.back();
  for (std::size_t i = 1; i < steps.size(); ++i) {
    up = larger_zoom(up);
    down = smaller_zoom(down);
    EXPECT_DOUBLE_EQ(up, steps[i]);
    EXPECT_DOUBLE_EQ(down, steps[steps.size() - 1 - i]);
  }
}

TEST(ZoomLevels, RangeIsTheStepsOwn) {
  // A factor need not be a step to be in range, as 1.05 shows. The lower end has a small
  // tolerance: 0.2999 still passes for 0.30, but 0.29 does not.
  const struct {
    double factor;
    bool in_range;
  } cases[] = {
      {0.30, true},
      {3.00, true},
      {1.05, true},
      {0.2999, true},
      {0.29, false},
      {3.01, false},
      {0.0, false},
      {-1.1, false},
      {std::numeric_limits<double>::infinity(), false},
      {std::numeric_limits<double>::quiet_NaN(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    EXPECT_EQ(zoom_in_range(c.factor), c.in_range);
  }
}

}  // namespace
}  // namespace vt::shell
