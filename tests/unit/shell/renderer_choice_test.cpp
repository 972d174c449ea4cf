/*
 * Runs choose_renderer over made-up environments and render nodes. The expected results show an
 * order of precedence: certain WebKit variables win first, then a request for software GL, and
 * last the drivers of the nodes. The environment reaches the function through a lookup callback,
 * so the variables of the machine running the test play no part.
 */
#include "shell/renderer_choice.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace vt::shell {
namespace {

struct RendererCase {
  const char* name;
  std::map<std::string, std::string> env;
  std::vector<RenderNode> nodes;
  Renderer expected;
};

TEST(RendererChoice, CpuRendererOnlyWithoutAUsableGpuAndNeverOverTheUsersSetting) {
  // An empty driver name still counts as a possible GPU, whereas vgem alone does not; one usable
  // node is enough, even when vgem is listed before it.
  const RenderNode intel{"/dev/dri/renderD128", "i915"};
  const RenderNode unknown{"/dev/dri/renderD128", ""};
  const RenderNode vgem{"/dev/dri/renderD129", "vgem"};
  // For the user's settings the presence of the variable decides, not its value: 0, 1 and empty
  // all give user_setting. LIBGL_ALWAYS_SOFTWARE is read by value, so 0 leaves the GPU in use.
  const RendererCase cases[] = {
      {"no render node", {}, {}, Renderer::cpu},
      {"a GPU node", {}, {intel}, Renderer::engine_default},
      {"a node of an unknown driver", {}, {unknown}, Renderer::engine_default},
      {"a buffer-only node", {}, {vgem}, Renderer::cpu},
      {"a buffer-only node beside a GPU", {}, {vgem, intel}, Renderer::engine_default},
      {"software GL forced", {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, {intel}, Renderer::cpu},
      {"software GL switched off",
       {{"LIBGL_ALWAYS_SOFTWARE", "0"}},
       {intel},
       Renderer::engine_default},
      {"llvmpipe chosen", {{"GALLIUM_DRIVER", "llvmpipe"}}, {intel}, Renderer::cpu},
      {"a hardware gallium driver",
       {{"GALLIUM_DRIVER", "radeonsi"}},
       {intel},
       Renderer::engine_default},
      {"user keeps the default without a GPU",
       {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}},
       {},
       Renderer::user_setting},
      {"user asks for the CPU renderer with a GPU",
       {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}},
       {intel},
       Renderer::user_setting},
      {"set but empty", {{"WEBKIT_DISABLE_DMABUF_RENDERER", ""}}, {}, Renderer::user_setting},
      {"compositing switched off",
       {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}},
       {},
       Renderer::user_setting},
      {"user setting over forced software GL",
       {{"WEBKIT_FORCE_COMPOSITING_MODE", "1"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}},
       {},
       Renderer::user_setting},
      {"an unrelated WebKit variable",
       {{"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:9222"}},
       {},
       Renderer::cpu},
  };
  for (const RendererCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Tells an unset variable (nullopt) from one set to an empty string, which the "set but empty"
    // case relies on.
    const EnvLookup env = [&c](std::string_view name) -> std::optional<std::string> {
      auto it = c.env.find(std::string(name));
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(choose_renderer(env, c.nodes), c.expected);
  }
}

}  // namespace
}  // namespace vt::shell
