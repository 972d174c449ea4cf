/*
 * Checks how a package is recognised by its leading bytes and which operating systems take each
 * recognised form. Accepted heads must map to their form, near misses and foreign formats must
 * give one fixed error, and accepted_on is then asked about each form under three system names.
 */
#include "update/package_form.hpp"

#include <gtest/gtest.h>

namespace vt::update {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// A Debian package's start: the ar magic and the first member header (name, mtime, uid, gid,
// mode, size, terminator).
std::string deb_start(std::string_view name_field) {
  // The name field must come padded to 16 characters, because ar headers have fixed columns and a
  // shorter name would shift the ones after it.
  return "!<arch>\n" + std::string(name_field) +
         "1700000000  0     0     100644  4         `\n2.0\n";
}

TEST(PackageForm, ToldByTheFirstBytes) {
  using namespace std::string_literals;
  struct Case {
    std::string head;
    PackageForm form;
  };
  // The s suffix keeps the zero bytes, as a plain literal would end at its first one when turned
  // into a std::string. The last row shows that 24 bytes are enough for a Debian package: 8 of
  // magic and 16 of name field.
  const Case cases[] = {
      {"MZ", PackageForm::nsis},
      {"MZ\x90\0\x03\0\0\0"s, PackageForm::nsis},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", PackageForm::msi},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0"s, PackageForm::msi},
      {"PK\x03\x04\x14\0"s, PackageForm::zip},
      {"PK\x05\x06", PackageForm::zip},
      {"PK\x07\x08", PackageForm::zip},
      {deb_start("debian-binary/  "), PackageForm::deb},
      {deb_start("debian-binary   "), PackageForm::deb},
      {"!<arch>\ndebian-binary   ", PackageForm::deb},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    const auto b = bytes(c.head);
    const auto form = package_form(b);
    ASSERT_TRUE(form) << form.error();
    EXPECT_EQ(*form, c.form);
  }
}

TEST(PackageForm, RefusesEverythingElse) {
  using namespace std::string_literals;
  // PK 03 05 joins halves of two accepted markers, so the last two bytes must be matched as a
  // pair. The ELF literal is split after its first byte because the letter E is a hex digit and
  // would be read into the escape.
  const std::string cases[] = {
      "",
      "M",
      "ZM",
      "mz",
      "\xD0\xCF\x11\xE0\xA1\xB1\x1A",  // cut short
      "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE2",
      "PK",
      "PK\x03",
      "PK\x01\x02",
      "PK\x03\x05",
      "!<arch>\n",
      "!<arch>\ndebian-binary",  // name field cut short
      "!<arch>\ndebian-binar/   ",
      "!<arch>\ndebian-binaryx  ",
      "!<arch>\ndebian-binary/ x",
      "!<arch>\n debian-binary  ",
      "!<arch>\ncontrol.tar.gz/ ",  // not the first member a package starts with
      "!<arch>\r\ndebian-binary   ",
      "\x7F"
      "ELF\x02\x01\x01",
      "#!/bin/sh\n",
  };
  for (const auto& head : cases) {
    SCOPED_TRACE(head);
    const auto b = bytes(head);
    const auto form = package_form(b);
    ASSERT_FALSE(form);
    EXPECT_EQ(form.error(), "invalid updater binary format");
  }
}

TEST(PackageForm, EachPlatformAcceptsItsOwnForms) {
  struct Case {
    PackageForm form;
    bool windows, linux_os, other;
  };
  const Case cases[] = {
      {PackageForm::nsis, true, false, false},
      {PackageForm::msi, true, false, false},
      {PackageForm::zip, true, false, false},
      {PackageForm::deb, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.form));
    EXPECT_EQ(accepted_on(c.form, "windows"), c.windows);
    EXPECT_EQ(accepted_on(c.form, "linux"), c.linux_os);
    EXPECT_EQ(accepted_on(c.form, "macos"), c.other);
  }
}

}  // namespace
}  // namespace vt::update
