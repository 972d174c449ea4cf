#include "shell/context/window_icon.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <memory>

namespace vt {

namespace {
struct GObjectUnref {
  void operator()(void* p) const { g_object_unref(p); }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;
}  // namespace

std::optional<RgbaImage> make_window_icon(std::span<const std::uint8_t> png, int system_size) {
  const int size = system_size < 1 ? 32 : system_size;

  GPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return std::nullopt;
  const bool written = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr);
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (!written || !closed) return std::nullopt;
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (!decoded || gdk_pixbuf_get_bits_per_sample(decoded) != 8) return std::nullopt;

  // An image without alpha is made opaque RGBA rather than refused.
  GPtr<GdkPixbuf> with_alpha(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  if (!with_alpha) return std::nullopt;
  GPtr<GdkPixbuf> scaled(gdk_pixbuf_scale_simple(with_alpha.get(), size, size, GDK_INTERP_HYPER));
  if (!scaled) return std::nullopt;

  RgbaImage out{size, size, std::vector<std::uint8_t>(static_cast<size_t>(size) * size * 4)};
  const int stride = gdk_pixbuf_get_rowstride(scaled.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(scaled.get());
  for (int y = 0; y < size; ++y) {
    std::memcpy(out.rgba.data() + static_cast<size_t>(y) * size * 4, pixels + y * stride,
                static_cast<size_t>(size) * 4);
  }
  return out;
}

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
