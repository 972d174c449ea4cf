/*
 * Checks openable_render_nodes against a made-up device folder and driver tree, so the result does
 * not depend on the machine's graphics hardware.
 */
#include "shell/linux/render_nodes.hpp"

#include "tests/unit/files/temp_folder.hpp"

namespace vt::shell {
namespace {

namespace fs = std::filesystem;

class RenderNodes : public testing::TempFolderTest {};

// A /dev/dri and /sys/class/drm look-alike: render nodes, a display node, and drivers for
// some of them.
TEST_F(RenderNodes, ListsOnlyRenderNodesWithTheirDrivers) {
  const fs::path dri = root / "dri", drm = root / "drm";
  fs::create_directories(dri);
  // Created out of order, while the result is expected sorted by name; card0 must be left out.
  for (const char* name : {"card0", "renderD129", "renderD128"})
    put(dri / name, "");
  fs::create_directories(drm / "renderD128" / "device");
  // The target does not exist under the test root: the driver name has to come from the link's
  // last component, "i915".
  fs::create_directory_symlink("../../../bus/pci/drivers/i915",
                               drm / "renderD128" / "device" / "driver");

  const auto nodes = openable_render_nodes(dri, drm);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].path, (dri / "renderD128").string());
  EXPECT_EQ(nodes[0].driver, "i915");
  EXPECT_EQ(nodes[1].path, (dri / "renderD129").string());
  // A node without a driver link is still listed, with an empty driver.
  EXPECT_EQ(nodes[1].driver, "");
}

TEST_F(RenderNodes, NoneWithoutTheFolder) {
  EXPECT_TRUE(openable_render_nodes(root / "absent", root / "absent-too").empty());
}

}  // namespace
}  // namespace vt::shell
