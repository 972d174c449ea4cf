/*
 * Turns the compiled-in configuration into the context start-up works from, stopping at the first
 * version or plug-in section that cannot be read.
 */
#include "shell/context/app_context.hpp"

#include "url/url.hpp"

namespace vt {

std::expected<AppContext, std::string> build_app_context(const ContextInputs& in) {
  AppContext ctx;
  // Kept as a pointer, not a copy, so in.config must outlive the context.
  ctx.config = &in.config;

  auto version = semver::parse(in.config.package.version);
  if (!version) {
    return std::unexpected("package version `" + std::string(in.config.package.version) +
                           "`: " + version.error());
  }
  ctx.version = std::move(*version);

  auto plugins = parse_json(in.config.plugins_json);
  if (!plugins) return std::unexpected("plugins: " + plugins.error());
  if (!plugins->is_object()) return std::unexpected(std::string("plugins: expected an object"));
  ctx.plugins = std::move(*plugins);

  ctx.assets = in.assets;
  if (in.decode_icon) ctx.window_icon = in.decode_icon(in.icon_png, in.system_icon_size);
  return ctx;
}

std::uint16_t dev_service_port(const BuildVariant& variant) {
  auto start = url::Url::parse(variant.start_url);
  // Another host's port says nothing about the service: a start URL on the default host with port
  // 8443 gives 8443.
  if (!start || start->hostname() != variant.default_service_host) return 443;
  return start->port_number().value_or(443);
}

}  // namespace vt
