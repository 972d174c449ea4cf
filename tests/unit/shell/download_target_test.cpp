/*
 * Checks the names and the text around saving a download. A name that is taken gets a number
 * between its stem and its extension, and the stem is shortened where the result would pass
 * max_download_name_bytes. Partial files get a name built from a random number, and a second
 * function must recognise exactly that form.
 */
#include "shell/download_target.hpp"

#include <gtest/gtest.h>

#include <string>

#include "shell/download_name.hpp"

namespace vt::shell {
namespace {

// Number 0 leaves the name alone. ".tar" counts as part of the extension in either letter case,
// but ".tarball" does not. A leading dot, as in ".bashrc", and a final dot, as in "ende.", start
// no extension. Fifteen characters after the dot still pass as one; the 24 of
// "this-is-not-an-extension" do not.
TEST(DownloadTarget, NumberedNamesKeepTheExtensionAtTheEnd) {
  const struct {
    std::string name;
    unsigned number;
    std::string expected;
  } cases[] = {
      {"bericht.pdf", 0, "bericht.pdf"},
      {"bericht.pdf", 1, "bericht (1).pdf"},
      {"bericht.pdf", 12, "bericht (12).pdf"},
      {"Übersicht März.csv", 2, "Übersicht März (2).csv"},
      {"daten.tar.gz", 1, "daten (1).tar.gz"},
      {"daten.TAR.XZ", 3, "daten (3).TAR.XZ"},
      {"kein.tarball.gz", 1, "kein.tarball (1).gz"},
      {"version.1.2.zip", 1, "version.1.2 (1).zip"},
      {"README", 1, "README (1)"},
      {".bashrc", 1, ".bashrc (1)"},
      {".config.json", 1, ".config (1).json"},
      {"ende.", 1, "ende. (1)"},
      // An ending too long to be an extension is part of the name.
      {"notes.this-is-not-an-extension", 1, "notes.this-is-not-an-extension (1)"},
      {"x.0123456789abcde", 1, "x (1).0123456789abcde"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numbered_download_name(c.name, c.number), c.expected) << c.name << " #" << c.number;
  }
}

// A name that fills the file system's limit gives way to the number before its extension, on
// a character boundary.
TEST(DownloadTarget, NumberedNamesFitTheNameLimit) {
  std::string umlauts;
  for (int i = 0; i < 125; ++i)
    umlauts += "ü";  // two bytes each
  // The stem gets what is left of 255 bytes: with " (1)" and ".pdf" taking 4 each that is 247, and
  // with " (100)" taking 6 it is 245. For " (12)" and ".txt" it is 246, which is even and so
  // splits no "ü".
  const struct {
    std::string name;
    unsigned number;
    std::string expected;
  } cases[] = {
      {std::string(251, 'a') + ".pdf", 1, std::string(247, 'a') + " (1).pdf"},
      {std::string(251, 'a') + ".pdf", 100, std::string(245, 'a') + " (100).pdf"},
      {std::string(255, 'a'), 7, std::string(251, 'a') + " (7)"},
      // 247 bytes would end inside an "ü": 246 are kept.
      {umlauts + ".txt", 1, umlauts.substr(0, 246) + " (1).txt"},
      {umlauts + ".txt", 12, umlauts.substr(0, 246) + " (12).txt"},
  };
  for (const auto& c : cases) {
    const std::string numbered = numbered_download_name(c.name, c.number);
    EXPECT_LE(numbered.size(), max_download_name_bytes);
    // Reports the length instead of the name, which would fill the message with hundreds of
    // letters.
    EXPECT_EQ(numbered, c.expected) << c.name.size() << " bytes, #" << c.number;
  }
}

TEST(DownloadTarget, TheNotificationSaysWhenTheChosenNameWasTaken) {
  EXPECT_EQ(download_saved_text("bericht.pdf", "bericht.pdf"), "bericht.pdf");
  EXPECT_EQ(download_saved_text("bericht.pdf", "bericht (1).pdf"),
            "Gespeichert als „bericht (1).pdf“, da „bericht.pdf“ inzwischen vergeben war.");
}

TEST(DownloadTarget, PartialFilesHaveANameOfTheirOwn) {
  EXPECT_EQ(partial_download_name(0x0123456789abcdefULL), ".vtops-download-0123456789abcdef.part");
  // 42 is 2a in hexadecimal, filled up with zeros to the fixed 16 digits that the recogniser
  // expects.
  EXPECT_EQ(partial_download_name(42), ".vtops-download-000000000000002a.part");
  // The smallest and the largest number, written and then recognised again.
  for (std::uint64_t random : {std::uint64_t{0}, std::uint64_t{0xffffffffffffffffULL}}) {
    EXPECT_TRUE(is_partial_download_name(partial_download_name(random)));
  }
  for (const char* other : {
           ".vtops-download-0123456789ABCDEF.part",   // not ours: we write lower case
           ".vtops-download-0123456789abcde.part",    // a digit short
           ".vtops-download-0123456789abcdef0.part",  // one too many
           ".vtops-download-0123456789abcdeg.part",
           "vtops-download-0123456789abcdef.part",
           ".vtops-download-0123456789abcdef.part.pdf",
           ".vtops-download-0123456789abcdef.par",
           "bericht.pdf",
           "",
       }) {
    EXPECT_FALSE(is_partial_download_name(other)) << other;
  }
}

}  // namespace
}  // namespace vt::shell
