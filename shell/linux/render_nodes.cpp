#include "shell/linux/render_nodes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace vt::shell {

namespace fs = std::filesystem;

std::vector<RenderNode> openable_render_nodes(const fs::path& dri, const fs::path& drm_class) {
  std::vector<RenderNode> nodes;
  std::error_code ec;
  for (fs::directory_iterator it(dri, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with("renderD")) continue;
    // Present is not enough: a node the user may not open (no "render" group) is no GPU
    // for WebKit either.
    const int fd = open(it->path().c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    close(fd);
    std::error_code link_ec;
    const fs::path driver = fs::read_symlink(drm_class / name / "device" / "driver", link_ec);
    nodes.push_back({it->path().string(), link_ec ? std::string() : driver.filename().string()});
  }
  std::ranges::sort(nodes, {}, &RenderNode::path);
  return nodes;
}

}  // namespace vt::shell
