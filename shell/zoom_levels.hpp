// The page zoom steps a window moves through, as browsers offer them, and the moves between
// them.
#pragma once

#include <span>

namespace vt::shell {

inline constexpr double default_zoom = 1.0;

// From the smallest factor to the largest.
[[nodiscard]] std::span<const double> zoom_steps();

// Whether a factor lies between the smallest and the largest step (both included): a saved
// factor outside them is not used.
[[nodiscard]] bool zoom_in_range(double factor);

// The next larger step. A factor between two steps moves to the one above it; the largest
// step and anything above it give the largest step.
[[nodiscard]] double larger_zoom(double factor);

// The next smaller step, in the same way downwards.
[[nodiscard]] double smaller_zoom(double factor);

}  // namespace vt::shell
