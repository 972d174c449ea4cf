/*
 * Picks the renderer by precedence: a WebKit variable the user set, then forced software GL, then
 * whether a GPU driver stands behind a render node. The environment and the nodes are passed in,
 * so the decision depends on its arguments alone.
 */
#include "shell/renderer_choice.hpp"

#include <algorithm>
#include <array>

namespace vt::shell {

namespace {

// Kernel drivers that offer a render node but no GPU: buffers only, rendering stays on the
// CPU.
constexpr std::array<std::string_view, 2> buffer_only_drivers = {"vgem", "vkms"};

// Mesa's software rasterisers, chosen through GALLIUM_DRIVER.
constexpr std::array<std::string_view, 3> software_gallium = {"llvmpipe", "softpipe", "swr"};

bool is_set_true(const std::optional<std::string>& value) {
  // The comparison is exact: "0" and "false" count as off, but "False" or "no" count as on.
  return value && !value->empty() && *value != "0" && *value != "false";
}

bool forced_software_gl(const EnvLookup& env) {
  if (is_set_true(env("LIBGL_ALWAYS_SOFTWARE"))) return true;
  const auto gallium = env("GALLIUM_DRIVER");
  return gallium && std::ranges::find(software_gallium, *gallium) != software_gallium.end();
}

bool is_gpu(const RenderNode& node) {
  // An unknown driver (empty name) is not on the list, so its node counts as a GPU.
  return std::ranges::find(buffer_only_drivers, node.driver) == buffer_only_drivers.end();
}

}  // namespace

Renderer choose_renderer(const EnvLookup& env, std::span<const RenderNode> nodes) {
  for (std::string_view name : user_renderer_variables) {
    if (env(name)) return Renderer::user_setting;
  }
  if (forced_software_gl(env)) return Renderer::cpu;
  // With no nodes any_of is false, which gives the CPU renderer.
  return std::ranges::any_of(nodes, is_gpu) ? Renderer::engine_default : Renderer::cpu;
}

std::string_view renderer_name(Renderer renderer) {
  switch (renderer) {
    case Renderer::user_setting:
      return "user setting";
    case Renderer::engine_default:
      return "default (GPU)";
    case Renderer::cpu:
      return "CPU";
  }
  return "?";
}

}  // namespace vt::shell
