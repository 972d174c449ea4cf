// A package installer that only keeps what it was given to install.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "shell/updater/update_client.hpp"

namespace vt::fakes {

struct FakePackageInstaller {
  std::vector<std::vector<std::uint8_t>> installed;

  // The installer the updater configuration takes; it refers to this object.
  shell::PackageInstaller function() {
    return [this](std::span<const std::uint8_t> package, update::PackageForm,
                  const update::UpdateDescriptor&) -> std::expected<void, std::string> {
      installed.emplace_back(package.begin(), package.end());
      return {};
    };
  }
};

}  // namespace vt::fakes
