// The default window icon and the tray's pictures, decoded from the embedded PNG with
// gdk-pixbuf.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "shell/context/window_icon.hpp"

namespace vt::shell::gtk {

// Decodes `png` and scales it to a square of `system_size` pixels (32 when the system
// reports less than 1). nullopt when the data cannot be decoded: the program then simply
// has no default window icon. An IconDecoder.
std::optional<RgbaImage> make_window_icon(std::span<const std::uint8_t> png, int system_size);

}  // namespace vt::shell::gtk
