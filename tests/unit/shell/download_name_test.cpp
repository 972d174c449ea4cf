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
      {"spaces hiding the ending", "Rechnung.pdf" + std::string(200, ' ') + ".jar",
       "Rechnung.pdf.jar"},
      {"runs of white space fold to one space", "a\u00A0\u3000 \u2003b  c\u205F\u202Fd.txt",
       "a b c d.txt"},
      {"mixed run of blanks, invisibles and controls",
       "Lohn \u2028\u200B\t\u2029\u00AD\u1680 liste\u2800\u3000.xlsx", "Lohn liste.xlsx"},
      {"spaces before an ending too long to keep apart", "Rechnung.pdf \u3000.Zahlungserinnerung",
       "Rechnung.pdf.Zahlungserinnerung"},
      {"white space that ends the name", "report.pdf\u3000\u00A0\u200B", "report.pdf"},
      {"white space after the last dot stays inside", "a. \u2000jar", "a. jar"},
      {"an ending only in invisible tags", "bild\U000E0041\U000E002E.png", "bild.png"},
      {"next to the dropped ranges", "\u180A\u2010\u2070\u2801\uFE10\U000E1000.txt",
       "\u180A\u2010\u2070\u2801\uFE10\U000E1000.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(safe_download_name(c.suggested), c.expected) << c.what;
  }
}

TEST(DownloadName, InvisibleCharactersCannotHideTheEnding) {
  // Each of them, alone or many times over, between the name and its real ending.
  const char* const invisible[] = {
      // default ignorables, the first and last of each range
      "\u00AD", "\u034F", "\u061C", "\u115F", "\u1160", "\u17B4", "\u17B5", "\u180B", "\u180F",
      "\u200B", "\u200F", "\u202A", "\u202E", "\u2060", "\u2065", "\u206F", "\u3164", "\uFE00",
      "\uFE0F", "\uFEFF", "\uFFA0", "\uFFF0", "\uFFF8", "\U0001BCA0", "\U0001BCA3", "\U0001D173",
      "\U0001D17A", "\U000E0000", "\U000E0020", "\U000E007F", "\U000E0100", "\U000E0FFF",
      // blank fillers
      "\u2800", "\uFFF9", "\uFFFB", "\U00013441", "\U00013442", "\U00016FE4", "\U0001D159"};
  for (const char* c : invisible) {
    std::string run;
    for (int i = 0; i < 100; ++i)
      run += c;
    EXPECT_EQ(safe_download_name(std::string("Rechnung.pdf") + c + ".jar"), "Rechnung.pdf.jar")
        << c;
    EXPECT_EQ(safe_download_name("Rechnung.pdf" + run + ".jar"), "Rechnung.pdf.jar") << c;
    EXPECT_EQ(safe_download_name("Rech" + run + "nung.pdf" + run), "Rechnung.pdf") << c;
  }
  // Each kind of white space folds with its neighbours and leaves nothing before the ending.
  const char* const white[] = {"\u00A0", "\u1680", "\u2000", "\u200A", "\u2028",
                               "\u2029", "\u202F", "\u205F", "\u3000"};
  for (const char* c : white) {
    EXPECT_EQ(safe_download_name(std::string("Rechnung.pdf ") + c + c + ".jar"), "Rechnung.pdf.jar")
        << c;
    EXPECT_EQ(safe_download_name(std::string("Rechnung") + c + " " + c + "März.pdf"),
              "Rechnung März.pdf")
        << c;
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

  // Blanks that would push the ending past the cut fold away, and a cut that ends on a space
  // leaves none before the ending.
  EXPECT_EQ(safe_download_name(std::string(300, 'a') + std::string(200, ' ') + ".jar"),
            std::string(251, 'a') + ".jar");
  EXPECT_EQ(safe_download_name(std::string(250, 'a') + "\u3000" + std::string(50, 'b') + ".jar"),
            std::string(250, 'a') + ".jar");
}

}  // namespace
}  // namespace vt::shell
