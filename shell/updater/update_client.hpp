// The updater facility over HTTPS: manifest check, package download, signature checks, and
// the hand-over of a verified package to the platform's installer.
#pragma once

#include <chrono>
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

// How much time and memory a check and a download may take. A host that answers slowly, or
// a little at a time, must not hold a check for good: while one runs, every other check
// (background, tray, page) returns at once.
struct UpdaterLimits {
  // The whole manifest request, redirects included.
  std::chrono::milliseconds manifest_deadline = std::chrono::minutes(1);
  // A package is large and a network may be slow: no overall deadline, but a floor on the
  // average rate. 1 KiB/s lets a poor mobile link finish and ends a trickle within a minute.
  SpeedFloor package_floor{.bytes_per_second = 1024, .window = std::chrono::minutes(1)};
  // Bodies beyond these sizes are refused with an error instead of exhausting memory.
  std::size_t max_manifest_bytes = 8u << 20;
  std::size_t max_package_bytes = 1024u << 20;
};

struct UpdaterConfig {
  UpdaterSettings settings;
  semver::Version current;
  std::string product_token;   // first half of the User-Agent
  std::string target;          // operating-system name of the build target
  std::string arch;            // processor architecture of the build target
  std::string installer_kind;  // how the build was packaged, "unknown" when not
  TlsTrust trust;
  UpdaterLimits limits;
  ProxyLookup proxy_for;            // the desktop's proxy for an address; empty: libcurl's rules
  std::function<bool()> cancelled;  // true once the application shuts down
  PackageInstaller install_package;
};

class HttpUpdaterFacility : public UpdaterFacility {
 public:
  explicit HttpUpdaterFacility(UpdaterConfig config) : config_(std::move(config)) {}
  std::expected<std::unique_ptr<Updater>, std::string> build() override;

 private:
  UpdaterConfig config_;
};

}  // namespace vt::shell
