// Fitting a saved window to the monitors attached now: the file may come from another
// monitor setup, or be stale or crafted, and must not give an off-screen or enormous window.
#pragma once

#include <span>

#include "shell/files/window_state_file.hpp"

namespace vt::shell {

// A monitor's work area (without panels), in the desktop's coordinates.
struct WorkArea {
  int x = 0, y = 0;
  int width = 0, height = 0;

  friend bool operator==(const WorkArea&, const WorkArea&) = default;
};

// The record with its size and position inside one work area: the one the saved window
// overlaps most, or the first (the primary monitor) when it overlaps none or has no position.
// A size larger than that area shrinks to it; a position moves just far enough for the whole
// window to fit. Without a recorded size (either side 0), `fallback_width` and
// `fallback_height`, the size the window gets without one, are what must fit; the record
// gets a size only when that one does not, and otherwise none (0 by 0). Work areas of no size are
// ignored; with none left the record is returned as it is.
[[nodiscard]] WindowStateRecord fit_to_work_areas(const WindowStateRecord& record,
                                                  std::span<const WorkArea> areas,
                                                  int fallback_width, int fallback_height);

}  // namespace vt::shell
