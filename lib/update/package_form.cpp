/*
 * Recognises a package by comparing its leading bytes with known signatures, then says which forms
 * each operating system takes. Only the start of the data is looked at, so a match says nothing
 * about whether the rest is well formed.
 */
#include "update/package_form.hpp"

#include <algorithm>

namespace vt::update {

namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::ranges::equal(bytes.first(prefix.size()), prefix, [](std::uint8_t b, char c) {
           // The cast matters for signature bytes above 0x7F, which are negative where char is
           // signed and would then never equal the unsigned byte.
           return b == static_cast<std::uint8_t>(c);
         });
}

// The ar global header, then the first member header whose name field (16 bytes, padded
// with spaces) holds "debian-binary", with or without the GNU "/" terminator.
bool is_deb(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view magic = "!<arch>\n";
  constexpr std::size_t name_size = 16;
  // The length check keeps the subspan below in range: 8 bytes of magic and 16 of name, 24 in all.
  if (!starts_with(bytes, magic) || bytes.size() < magic.size() + name_size) return false;
  const auto name = bytes.subspan(magic.size(), name_size);
  return starts_with(name, "debian-binary/  ") || starts_with(name, "debian-binary   ");
}

}  // namespace

std::expected<PackageForm, std::string> package_form(std::span<const std::uint8_t> bytes) {
  // Each literal becomes a string_view that ends at its first NUL, so a signature containing a
  // zero byte would need an explicit length. Empty input matches none of them and ends in the
  // error.
  if (starts_with(bytes, "MZ")) return PackageForm::nsis;
  if (starts_with(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return PackageForm::msi;
  if (starts_with(bytes, "PK\x03\x04") || starts_with(bytes, "PK\x05\x06") ||
      starts_with(bytes, "PK\x07\x08")) {
    return PackageForm::zip;
  }
  if (is_deb(bytes)) return PackageForm::deb;
  return std::unexpected(std::string("invalid updater binary format"));
}

// An operating system other than these two accepts no form.
bool accepted_on(PackageForm form, std::string_view os) {
  if (os == "windows") {
    return form == PackageForm::nsis || form == PackageForm::msi || form == PackageForm::zip;
  }
  if (os == "linux") return form == PackageForm::deb;
  return false;
}

}  // namespace vt::update
