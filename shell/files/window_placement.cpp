#include "shell/files/window_placement.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vt::shell {
namespace {

// In 64 bits: a crafted record may hold sizes and positions near the int limits.
std::int64_t overlap(std::int64_t a, std::int64_t a_length, std::int64_t b, std::int64_t b_length) {
  return std::max<std::int64_t>(0, std::min(a + a_length, b + b_length) - std::max(a, b));
}

// Moves the span [start, start + length) into [area, area + area_length); length fits.
int fit(std::int64_t start, std::int64_t length, std::int64_t area, std::int64_t area_length) {
  return static_cast<int>(std::clamp(start, area, area + area_length - length));
}

}  // namespace

WindowStateRecord fit_to_work_areas(const WindowStateRecord& record,
                                    std::span<const WorkArea> areas, int fallback_width,
                                    int fallback_height) {
  std::vector<WorkArea> usable;
  for (const WorkArea& a : areas) {
    if (a.width > 0 && a.height > 0) usable.push_back(a);
  }
  if (usable.empty()) return record;

  const bool sized = record.width > 0 && record.height > 0;
  const std::int64_t width = sized ? record.width : std::max(fallback_width, 1);
  const std::int64_t height = sized ? record.height : std::max(fallback_height, 1);

  const WorkArea* target = &usable.front();
  if (record.has_position) {
    std::int64_t best = 0;
    for (const WorkArea& a : usable) {
      const std::int64_t shared =
          overlap(record.x, width, a.x, a.width) * overlap(record.y, height, a.y, a.height);
      if (shared > best) {
        best = shared;
        target = &a;
      }
    }
  }

  WindowStateRecord fitted = record;
  const std::int64_t fitted_width = std::min<std::int64_t>(width, target->width);
  const std::int64_t fitted_height = std::min<std::int64_t>(height, target->height);
  if (sized || fitted_width < width || fitted_height < height) {
    fitted.width = static_cast<int>(fitted_width);
    fitted.height = static_cast<int>(fitted_height);
  } else {
    // Half a size (one side 0) is no size: the window keeps its default one.
    fitted.width = fitted.height = 0;
  }
  if (record.has_position) {
    fitted.x = fit(record.x, fitted_width, target->x, target->width);
    fitted.y = fit(record.y, fitted_height, target->y, target->height);
  }
  return fitted;
}

}  // namespace vt::shell
