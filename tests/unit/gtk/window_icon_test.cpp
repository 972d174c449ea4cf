/*
 * Checks make_window_icon on the embedded PNG: the output size for a given system size, the alpha
 * of a few pixels, and the refusal of bad input.
 */
#include "shell/gtk/window_icon.hpp"

#include <gtest/gtest.h>

namespace vt::shell::gtk {
namespace {

// Rows are packed without padding, four bytes a pixel with alpha last: (16, 4) in a 32-pixel-wide
// image is byte (4 * 32 + 16) * 4 + 3 = 579.
std::uint8_t alpha_at(const RgbaImage& img, int x, int y) {
  return img.rgba[(static_cast<size_t>(y) * img.width + x) * 4 + 3];
}

TEST(WindowIcon, MadeAtTheSystemSizeOrThirtyTwoWhenThereIsNone) {
  const struct {
    int system_size, expected;
  } cases[] = {{0, 32}, {-1, 32}, {16, 16}, {48, 48}, {256, 256}};
  for (const auto& c : cases) {
    auto icon = make_window_icon(embedded_icon_png(), c.system_size);
    ASSERT_TRUE(icon) << c.system_size;
    EXPECT_EQ(icon->width, c.expected);
    EXPECT_EQ(icon->height, c.expected);
    EXPECT_EQ(icon->rgba.size(), static_cast<size_t>(c.expected) * c.expected * 4);
  }
}

TEST(WindowIcon, KeepsTransparentCornersAndAnOpaqueCentre) {
  // Size 0 falls back to 32 pixels, so 31 is the last row and column.
  auto icon = make_window_icon(embedded_icon_png(), 0);
  ASSERT_TRUE(icon);
  EXPECT_EQ(alpha_at(*icon, 0, 0), 0);
  EXPECT_EQ(alpha_at(*icon, 31, 31), 0);
  EXPECT_EQ(alpha_at(*icon, 16, 4), 255);
}

TEST(WindowIcon, UndecodableDataGivesNoIcon) {
  const std::uint8_t junk[] = {0x89, 'P', 'N', 'G', 0, 0};
  EXPECT_FALSE(make_window_icon(junk, 32));
  EXPECT_FALSE(make_window_icon({}, 32));
}

}  // namespace
}  // namespace vt::shell::gtk
