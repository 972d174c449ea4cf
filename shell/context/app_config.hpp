// The configuration compiled into the program (generated from config/app.json and the
// build variant's cache variables).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vt {

struct PackageInfo {
  std::string_view name;  // the product name
  std::string_view version;
  std::string_view description;
  std::string_view package_name;
  std::span<const std::string_view> authors;
};

// The Windows executable's version resource; kept as data so a Windows build only emits it.
struct VersionResource {
  std::string_view fixed_version;  // four-part, "0.1.0.0"
  std::string_view file_version;   // "0.1.0"
  std::string_view product_version;
  std::string_view file_description;
  std::string_view product_name;
  std::string_view company_name;
  std::string_view legal_copyright;
  unsigned language = 0x0000;  // language neutral
  unsigned code_page = 1200;   // Unicode
};

struct SecuritySettings {
  std::optional<std::string_view> csp;  // none: no policy on local pages
  bool freeze_prototype = false;
  bool asset_protocol = false;  // no file-serving scheme: pages load no local file
};

// What the build variant fixes: where the window starts and which host it serves.
struct BuildVariant {
  std::string_view start_url;          // may be unusable; start-up falls back
  std::string_view default_start_url;  // https, the start URL's host and port, "/operator"
  std::string_view default_service_host;
  std::string_view bare_service_domain;      // default_service_host without a leading "www."
  std::string_view platform;                 // operating-system name of the build target
  std::string_view arch;                     // processor architecture of the build target
  std::string_view channel;                  // distribution channel, reported to the page
  std::string_view installer_kind;           // how this build was packaged: "deb", or "unknown"
  std::uint64_t update_check_period_ms = 0;  // pause between background update checks
  std::string_view dev_ca_pem;               // development CA (PEM); empty in release builds
};

struct AppConfig {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  PackageInfo package;
  VersionResource version_resource;
  std::string_view frontend_dist;             // local page directory, relative to config/
  std::optional<std::string_view> dev_url;    // none
  std::span<const std::string_view> windows;  // none: the program creates its own window
  bool has_tray_icon = false;                 // none: the program builds its own tray
  SecuritySettings security;
  std::span<const std::string_view> bundle_icons;
  std::string_view plugins_json;  // the plug-in section, a JSON object keyed by plug-in name
  BuildVariant variant;
};

// The one compiled-in configuration.
const AppConfig& app_config();

}  // namespace vt
