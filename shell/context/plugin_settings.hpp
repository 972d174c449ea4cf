// Settings records of the two configured plug-ins, read from the plug-in section.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "support/json.hpp"
#include "update/install_mode.hpp"
#include "url/url.hpp"

namespace vt {

struct DeepLinkSettings {
  std::vector<std::string> schemes;  // "desktop" / "schemes"
};

using InstallMode = update::InstallMode;

struct UpdaterSettings {
  std::vector<url::Url> endpoints;
  std::string pubkey;  // Base64 of a minisign public-key file
  InstallMode install_mode = InstallMode::passive;
  std::vector<std::string> installer_args;
  bool dangerous_insecure_transport_protocol = false;
  bool dangerous_accept_invalid_certs = false;
  bool dangerous_accept_invalid_hostnames = false;
  bool require_signed_version = false;
  bool allow_downgrades = false;
};

// Reads a plug-in's section from the plug-in object. A missing section gives the defaults;
// a section of the wrong shape gives "plugins.<name>: <what is wrong>".
[[nodiscard]] std::expected<DeepLinkSettings, std::string> read_deep_link_settings(
    const Json& plugins);
[[nodiscard]] std::expected<UpdaterSettings, std::string> read_updater_settings(
    const Json& plugins);

// The check the updater makes when it starts: every endpoint must be HTTPS unless insecure
// transport was explicitly allowed.
[[nodiscard]] std::expected<void, std::string> check_updater_settings(
    const UpdaterSettings& settings);

// Both sections as start-up needs them: the deep-link section, then the updater section,
// which must also pass check_updater_settings. The first error ends start-up.
struct PluginSettings {
  DeepLinkSettings deep_link;
  UpdaterSettings updater;
};
[[nodiscard]] std::expected<PluginSettings, std::string> read_plugin_settings(const Json& plugins);

}  // namespace vt
