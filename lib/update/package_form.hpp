// Which kind of installer a downloaded update package is, told by its first bytes.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace vt::update {

enum class PackageForm {
  nsis,  // a Windows executable ("MZ")
  msi,   // a Windows Installer database (OLE compound file)
  zip,   // a ZIP archive holding one of the above
  deb,   // a Debian package (ar archive whose first member is "debian-binary")
};

// The form of a package, or "invalid updater binary format" for anything else.
std::expected<PackageForm, std::string> package_form(std::span<const std::uint8_t> bytes);

// Whether a build for os ("windows", "linux") installs that form.
bool accepted_on(PackageForm form, std::string_view os);

}  // namespace vt::update
