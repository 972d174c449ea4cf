#include "shell/download_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vt::shell {
namespace {

struct NameCase {
  const char* what;
  std::string suggested;
  std::string expected;
};

TEST(DownloadName, HostileAndOrdinaryNames) {
  using namespace std::string_literals;
  const NameCase cases[] = {
      {"plain", "Rechnung 2026-03.pdf", "Rechnung 2026-03.pdf"},
      {"umlauts stay", "Übersicht März.csv", "Übersicht März.csv"},
      {"path climbing", "../../.bashrc", "bashrc"},
      {"backslash path", "..\\..\\Windows\\evil.bat", "evil.bat"},
      {"trailing slash leaves nothing", "reports/", "download"},
      {"right-to-left override", "x\u202Egpj.exe", "xgpj.exe"},
      {"isolates and marks", "a\u2066b\u2069c\u200Fd\u061C.txt", "abcd.txt"},
      {"only dots", "....", "download"},
      {"empty", "", "download"},
      {"NUL inside", "in\0voice.pdf"s, "invoice.pdf"},
      {"control characters", "a\tb\nc\x7f\xc2\x85.txt", "abc.txt"},
      {"leading hyphen", "-rf --no-preserve-root", "rf --no-preserve-root"},
      {"leading dots and spaces", " . .hidden.txt", "hidden.txt"},
      {"trailing dots and spaces", "report.pdf. . ", "report.pdf"},
      {"invalid UTF-8 dropped", "ab\xff\xc3(.txt", "ab(.txt"},
      {"overlong slash is not a slash", "x\xc0\xaf.txt", "x.txt"},
      {"surrogate encoded", "x\xed\xa0\x80y", "xy"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(safe_download_name(c.suggested), c.expected) << c.what;
  }
}

TEST(DownloadName, LongNamesAreCutOnCharactersAndKeepTheirExtension) {
  const std::string long_stem(300, 'a');
  const std::string cut = safe_download_name(long_stem + ".csv");
  EXPECT_EQ(cut.size(), max_download_name_bytes);
  EXPECT_EQ(cut, std::string(251, 'a') + ".csv");

  // Two-byte letters: 255 bytes would split one; the name stops before it.
  std::string umlauts;
  for (int i = 0; i < 200; ++i)
    umlauts += "ä";
  const std::string cut_umlauts = safe_download_name(umlauts);
  EXPECT_EQ(cut_umlauts.size(), 254u);
  EXPECT_EQ(cut_umlauts, umlauts.substr(0, 254));

  // An "extension" too long to be one is cut like the rest of the name.
  const std::string no_extension = safe_download_name("x." + std::string(300, 'b'));
  EXPECT_EQ(no_extension.size(), max_download_name_bytes);
  EXPECT_EQ(no_extension.substr(0, 3), "x.b");

  // A cut that ends on a dot or a space does not leave one at the end.
  const std::string dotted = safe_download_name(std::string(254, 'a') + ". . . .");
  EXPECT_EQ(dotted, std::string(254, 'a'));
}

}  // namespace
}  // namespace vt::shell
