/*
 * Gathers the build variant, the running version and the plug-in settings into one updater
 * configuration, and separately forms a package's file name.
 */
#include "shell/updater/updater_config.hpp"

namespace vt::shell {

UpdaterConfig updater_config(const AppContext& ctx, UpdaterSettings settings) {
  const BuildVariant& variant = ctx.config->variant;
  UpdaterConfig config;
  config.settings = std::move(settings);
  config.current = ctx.version;
  config.product_token = std::string(ctx.config->package.package_name) + "-updater";
  config.target = std::string(variant.platform);
  config.arch = std::string(variant.arch);
  config.installer_kind = std::string(variant.installer_kind);
  // Only a view is stored, so the certificate text must outlive the configuration.
  config.trust.dev_ca_pem = variant.dev_ca_pem;
  config.trust.dev_host = std::string(variant.default_service_host);
  config.trust.dev_port = dev_service_port(variant);
  // Read from `config.settings`, because `settings` was moved from above.
  config.trust.accept_invalid_certs = config.settings.dangerous_accept_invalid_certs;
  config.trust.accept_invalid_hostnames = config.settings.dangerous_accept_invalid_hostnames;
  config.trust.allow_plain_http = config.settings.dangerous_insecure_transport_protocol;
  return config;
}

std::string package_file_name(std::string_view package, std::string_view version) {
  std::string name = std::string(package) + "_" + std::string(version) + ".deb";
  // Works byte by byte: "app" with "1.0~a/b" gives "app_1.0_a_b.deb", and a two-byte UTF-8 letter
  // becomes two underscores. Different versions can therefore share a name.
  for (char& c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '+' || c == '-' || c == '_';
    if (!plain) c = '_';
  }
  return name;
}

}  // namespace vt::shell
