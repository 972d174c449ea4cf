// The updater facility over HTTPS: manifest check, package download, signature checks, and
// the hand-over of a verified package to the platform's installer.
#pragma once

#include <expected>
#include <functional>
#include <span>
#include <string>

#include "semver/semver.hpp"
#include "shell/context/plugin_settings.hpp"
#include "shell/facilities/updater.hpp"
#include "shell/updater/http_client.hpp"
#include "update/package_form.hpp"

namespace vt::shell {

// Installs a package whose signature and form have been checked. Blocks until the platform's
// installer is done; success means the new version is in place.
using PackageInstaller = std::function<std::expected<void, std::string>(
    std::span<const std::uint8_t> package, update::PackageForm form,
    const update::UpdateDescriptor& update)>;

struct UpdaterConfig {
  UpdaterSettings settings;
  semver::Version current;
  std::string product_token;   // first half of the User-Agent
  std::string target;          // operating-system name of the build target
  std::string arch;            // processor architecture of the build target
  std::string installer_kind;  // how the build was packaged, "unknown" when not
  TlsTrust trust;
  std::function<bool()> cancelled;  // true once the application shuts down
  PackageInstaller install_package;
};

// Bodies beyond these sizes are refused with an error instead of exhausting memory.
inline constexpr std::size_t max_manifest_bytes = 8u << 20;
inline constexpr std::size_t max_package_bytes = 1024u << 20;

class HttpUpdaterFacility : public UpdaterFacility {
 public:
  explicit HttpUpdaterFacility(UpdaterConfig config) : config_(std::move(config)) {}
  std::expected<std::unique_ptr<Updater>, std::string> build() override;

 private:
  UpdaterConfig config_;
};

}  // namespace vt::shell
