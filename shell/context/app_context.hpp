// The read-only bundle assembled once at start-up: configuration, plug-in section, asset
// table and default window icon.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "semver/semver.hpp"
#include "shell/context/app_config.hpp"
#include "shell/context/assets.hpp"
#include "shell/context/window_icon.hpp"
#include "support/json.hpp"

namespace vt {

struct AppContext {
  const AppConfig* config = nullptr;
  semver::Version version;
  Json plugins;  // the plug-in section, parsed; each plug-in reads its own entry
  AssetTable assets;
  std::optional<RgbaImage> window_icon;
};

struct ContextInputs {
  const AppConfig& config;
  AssetTable assets;
  std::span<const std::uint8_t> icon_png;
  int system_icon_size = 0;
  IconDecoder decode_icon;  // none: no default window icon
};

// Fails with a one-line diagnostic when the compiled-in data is unusable (which a correct
// build never produces); a missing window icon is not a failure.
[[nodiscard]] std::expected<AppContext, std::string> build_app_context(const ContextInputs& in);

// The service's port on the development host: the start URL's when it is on that host, 443
// otherwise.
[[nodiscard]] std::uint16_t dev_service_port(const BuildVariant& variant);

}  // namespace vt
