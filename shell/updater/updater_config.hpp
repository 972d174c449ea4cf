// The updater's configuration as the build and the plug-in section make it.
#pragma once

#include <string>
#include <string_view>

#include "shell/context/app_context.hpp"
#include "shell/updater/update_client.hpp"

namespace vt::shell {

// Everything but what the backend adds: `cancelled`, `install_package` and `proxy_for`.
[[nodiscard]] UpdaterConfig updater_config(const AppContext& ctx, UpdaterSettings settings);

// The name an installer is shown for the package file: "<package>_<version>.deb", with only
// characters a file name can hold.
[[nodiscard]] std::string package_file_name(std::string_view package, std::string_view version);

}  // namespace vt::shell
