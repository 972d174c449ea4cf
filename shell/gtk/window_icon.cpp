/*
 * Turns PNG bytes into a square RGBA image: decode, add alpha, scale, then copy the rows out
 * tightly packed. A failed step gives nullopt.
 */
#include "shell/gtk/window_icon.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

#include "shell/gtk/handle.hpp"

namespace vt::shell::gtk {

std::optional<RgbaImage> make_window_icon(std::span<const std::uint8_t> png, int system_size) {
  const int size = system_size < 1 ? 32 : system_size;

  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return std::nullopt;
  const bool written = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr);
  // Closed even after a failed write, since a loader must be closed before its last reference
  // goes. Closing also reports truncated data.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (!written || !closed) return std::nullopt;
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (!decoded || gdk_pixbuf_get_bits_per_sample(decoded) != 8) return std::nullopt;

  // An image without alpha is made opaque RGBA rather than refused.
  GObjectPtr<GdkPixbuf> with_alpha(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  if (!with_alpha) return std::nullopt;
  // Proportions are not kept: a 64x32 image is stretched to fill the square.
  GObjectPtr<GdkPixbuf> scaled(
      gdk_pixbuf_scale_simple(with_alpha.get(), size, size, GDK_INTERP_HYPER));
  if (!scaled) return std::nullopt;

  RgbaImage out{size, size, std::vector<std::uint8_t>(static_cast<size_t>(size) * size * 4)};
  const int stride = gdk_pixbuf_get_rowstride(scaled.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(scaled.get());
  for (int y = 0; y < size; ++y) {
    // Pixbuf rows may be padded to stride bytes, so each is copied alone: at size 32 a row is 128
    // bytes and row 2 lands at offset 256.
    std::memcpy(out.rgba.data() + static_cast<size_t>(y) * size * 4, pixels + y * stride,
                static_cast<size_t>(size) * 4);
  }
  return out;
}

}  // namespace vt::shell::gtk
