/*
 * Checks how the accept list of a file input is split into MIME types and extensions, and how an
 * extension becomes a file name pattern.
 */
#include "shell/file_choice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt::shell {
namespace {

// Entries are trimmed, put in lower case and kept in their order. Unusable ones are dropped
// without spoiling the rest: "text/plain;charset=utf-8" goes because of its parameter, while
// "text/csv" beside it stays.
TEST(FileChoice, AcceptListsAsHtmlDefinesThem) {
  const struct {
    const char* accept;
    std::vector<std::string> mime_types;
    std::vector<std::string> extensions;
  } cases[] = {
      {"", {}, {}},
      {".csv,image/png", {"image/png"}, {".csv"}},
      {" .CSV , Image/PNG ,\t.Tar.GZ ", {"image/png"}, {".csv", ".tar.gz"}},
      {"image/*,audio/*,video/*", {"image/*", "audio/*", "video/*"}, {}},
      {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
       {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
       {}},
      {"text/plain;charset=utf-8,text/csv", {"text/csv"}, {}},
      {"*/*,image/p*g,png,/png,image/,.,..", {}, {".."}},
      {".*,.c[sv],.a?b,.x/y,. csv,.ok", {}, {".ok"}},
      {",,,", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accept);
    const AcceptedTypes types = accepted_types(c.accept);
    EXPECT_EQ(types.mime_types, c.mime_types);
    EXPECT_EQ(types.extensions, c.extensions);
  }
}

// Each ASCII letter turns into a pair such as [cC]; dots, digits and the "ä" stay as they are.
TEST(FileChoice, EndingsMatchInAnyLetterCase) {
  const struct {
    const char* extension;
    const char* pattern;
  } cases[] = {
      {".csv", "*.[cC][sS][vV]"},
      {".tar.gz", "*.[tT][aA][rR].[gG][zZ]"},
      {".mp3", "*.[mM][pP]3"},
      {".ä", "*.ä"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    EXPECT_EQ(extension_pattern(c.extension), c.pattern);
  }
}

}  // namespace
}  // namespace vt::shell
