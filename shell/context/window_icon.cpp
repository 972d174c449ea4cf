/*
 * Moves alpha from the end of each pixel to its front; bytes after the last whole pixel stay zero
 * in the output.
 */
#include "shell/context/window_icon.hpp"

namespace vt {

std::vector<std::uint8_t> to_argb32_network_order(const RgbaImage& image) {
  std::vector<std::uint8_t> out(image.rgba.size());
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    out[i] = image.rgba[i + 3];      // A
    out[i + 1] = image.rgba[i];      // R
    out[i + 2] = image.rgba[i + 1];  // G
    out[i + 3] = image.rgba[i + 2];  // B
  }
  return out;
}

}  // namespace vt
