// The machine's GPU render nodes, as the renderer choice needs them.
#pragma once

#include <filesystem>
#include <vector>

#include "shell/renderer_choice.hpp"

namespace vt::shell {

// The render nodes (renderD* in `dri`) this process can open for reading and writing, each
// with the kernel driver that `drm_class` names for it. A missing folder means none.
[[nodiscard]] std::vector<RenderNode> openable_render_nodes(
    const std::filesystem::path& dri = "/dev/dri",
    const std::filesystem::path& drm_class = "/sys/class/drm");

}  // namespace vt::shell
