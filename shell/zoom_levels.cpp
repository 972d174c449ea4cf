#include "shell/zoom_levels.hpp"

#include <array>
#include <cmath>

namespace vt::shell {

namespace {

constexpr std::array<double, 14> steps{0.30, 0.50, 0.67, 0.80, 0.90, 1.00, 1.10,
                                       1.20, 1.33, 1.50, 1.70, 2.00, 2.40, 3.00};

// A factor this close to a step is that step: a factor read back from the engine or from a
// file may differ from the literal in its last bits.
constexpr double same_step = 0.005;

}  // namespace

std::span<const double> zoom_steps() {
  return steps;
}

bool zoom_in_range(double factor) {
  return std::isfinite(factor) && factor >= steps.front() - same_step &&
         factor <= steps.back() + same_step;
}

double larger_zoom(double factor) {
  if (!std::isfinite(factor)) return default_zoom;
  for (double step : steps) {
    if (step > factor + same_step) return step;
  }
  return steps.back();
}

double smaller_zoom(double factor) {
  if (!std::isfinite(factor)) return default_zoom;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    if (*it < factor - same_step) return *it;
  }
  return steps.front();
}

}  // namespace vt::shell
