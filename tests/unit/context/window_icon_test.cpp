/*
 * Checks that each RGBA pixel becomes the bytes A, R, G, B: 11 22 33 44 turns into 44 11 22 33.
 */
#include "shell/context/window_icon.hpp"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(WindowIcon, TrayPixelsAreArgbInNetworkOrder) {
  const RgbaImage two{2, 1, {0x11, 0x22, 0x33, 0x44, 0xaa, 0xbb, 0xcc, 0xdd}};
  const std::vector<std::uint8_t> expected{0x44, 0x11, 0x22, 0x33, 0xdd, 0xaa, 0xbb, 0xcc};
  EXPECT_EQ(to_argb32_network_order(two), expected);
}

}  // namespace
}  // namespace vt
