// Which WebKit renderer the program starts with. WebKit's default renderer shares GPU
// buffers with the UI process; without a GPU it renders on the CPU all the same, but keeps
// the buffer machinery (and about a third more memory) for nothing. So on a machine with no
// usable GPU render node the program asks for the CPU renderer, before WebKit starts.
// Whatever the user set for WebKit's renderer is left as it is.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vt::shell {

// The variable the program sets, and its value, to start WebKit with the CPU renderer.
inline constexpr std::string_view cpu_renderer_variable = "WEBKIT_DISABLE_DMABUF_RENDERER";
inline constexpr std::string_view cpu_renderer_value = "1";

// WebKit's renderer variables: one of them set (to any value, empty too) is the user's
// explicit choice.
inline constexpr std::string_view user_renderer_variables[] = {
    "WEBKIT_DISABLE_DMABUF_RENDERER",   "WEBKIT_DISABLE_COMPOSITING_MODE",
    "WEBKIT_FORCE_COMPOSITING_MODE",    "WEBKIT_DMABUF_RENDERER_DISABLE_GBM",
    "WEBKIT_DMABUF_RENDERER_FORCE_SHM", "WEBKIT_SKIA_ENABLE_CPU_RENDERING",
};

// A GPU render node (/dev/dri/renderD*) that could be opened, and the kernel driver behind
// it ("i915", "amdgpu", "vgem"; empty when unknown).
struct RenderNode {
  std::string path;
  std::string driver;
};

// An environment variable's value, or nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

enum class Renderer {
  user_setting,    // the user chose through WebKit's own variables: nothing is changed
  engine_default,  // a usable GPU: WebKit's default renderer
  cpu,             // no usable GPU: set cpu_renderer_variable to cpu_renderer_value
};

// Decides from the environment and the render nodes that could be opened. A node counts
// only when a GPU driver stands behind it and GL is not forced to software rendering.
[[nodiscard]] Renderer choose_renderer(const EnvLookup& env, std::span<const RenderNode> nodes);

[[nodiscard]] std::string_view renderer_name(Renderer renderer);

}  // namespace vt::shell
