// The default window icon, made once from the embedded application icon.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace vt {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // 8 bits per channel, rows packed, straight alpha
};

// The application icon as PNG (256 x 256, with alpha), compiled in.
std::span<const std::uint8_t> embedded_icon_png();

// Decodes `png` and scales it to a square of `system_size` pixels (32 when the system
// reports less than 1). nullopt when the data cannot be decoded: the program then simply
// has no default window icon. Image formats are the platform's to read: each backend
// supplies one.
using IconDecoder =
    std::function<std::optional<RgbaImage>(std::span<const std::uint8_t> png, int system_size)>;

// The pixels as ARGB32 in network byte order, as the StatusNotifierItem protocol carries
// pictures.
[[nodiscard]] std::vector<std::uint8_t> to_argb32_network_order(const RgbaImage& image);

}  // namespace vt
