/*
 * Checks the lookup from a numeric status to its registered phrase, and the download error text
 * built from such a status. The table mixes assigned codes with unassigned, zero and negative
 * ones, for which the lookup must give an empty phrase rather than fail.
 */
#include "update/http_status.hpp"

#include <gtest/gtest.h>

namespace vt::update {
namespace {

TEST(ReasonPhrase, GivesTheRegisteredPhrase) {
  struct Case {
    int status;
    std::string_view phrase;
  };
  const Case cases[] = {
      {100, "Continue"},
      {200, "OK"},
      {203, "Non-Authoritative Information"},
      {226, "IM Used"},
      {301, "Moved Permanently"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {404, "Not Found"},
      {407, "Proxy Authentication Required"},
      {413, "Content Too Large"},
      {416, "Range Not Satisfiable"},
      {422, "Unprocessable Content"},
      {429, "Too Many Requests"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {503, "Service Unavailable"},
      {511, "Network Authentication Required"},
      // Codes the registry does not assign.
      {0, ""},
      {99, ""},
      {199, ""},
      {306, ""},
      {419, ""},
      {509, ""},
      {599, ""},
      {-404, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(reason_phrase(c.status), c.phrase);
  }
}

// The phrase is optional in the text: 404 is followed by a space and its phrase, while 599 has
// none, so the message must end right after the number with no trailing space.
TEST(DownloadStatusError, NamesCodeAndPhrase) {
  EXPECT_EQ(download_status_error(404), "Download request failed with status: 404 Not Found");
  EXPECT_EQ(download_status_error(502), "Download request failed with status: 502 Bad Gateway");
  EXPECT_EQ(download_status_error(599), "Download request failed with status: 599");
}

}  // namespace
}  // namespace vt::update
