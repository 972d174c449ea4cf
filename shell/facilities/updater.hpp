// Self-updates: the check against the update host, the package download and its install.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "support/byte_buffer.hpp"
#include "update/manifest.hpp"

namespace vt::shell {

// One updater, built from the configuration for one check. Every call blocks its thread
// and may run on any worker; errors are the texts the page reads as "lastError".
class Updater {
 public:
  virtual ~Updater() = default;
  // The announced update when it is newer than the running version; nullopt when not.
  [[nodiscard]] virtual std::expected<std::optional<update::UpdateDescriptor>, std::string>
  check() = 0;
  // The whole package, already verified against the descriptor's signature.
  [[nodiscard]] virtual std::expected<ByteBuffer, std::string> download(
      const update::UpdateDescriptor& update) = 0;
  // Verifies the package again and installs it. Success means the caller should restart
  // the application into the new version.
  virtual std::expected<void, std::string> install(const update::UpdateDescriptor& update,
                                                   std::span<const std::uint8_t> package) = 0;
};

class UpdaterFacility {
 public:
  virtual ~UpdaterFacility() = default;
  // Fails when the configuration is unusable (no endpoint, an endpoint that is not HTTPS).
  [[nodiscard]] virtual std::expected<std::unique_ptr<Updater>, std::string> build() = 0;
};

}  // namespace vt::shell
