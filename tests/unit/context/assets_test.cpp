/*
 * Checks how a URL path is turned into a stored asset, its decompressed body and its content type.
 * The fixture compresses short texts with Brotli, puts them in a table and serves the pathname of
 * a parsed URL from it, so an answer such as "/help.html=HELP" shows both which key was chosen and
 * that its data was unpacked. Two further tests leave the fixture aside: one feeds data that does
 * not decode, the other reads the table built into the app.
 */
#include "shell/context/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "tests/unit/release_variant.hpp"
#include "url/url.hpp"

namespace vt {
namespace {

// `size` goes in as the capacity of the buffer and comes back as the number of bytes written, so
// the vector has to be cut to it: what follows is only zero filler.
std::vector<std::uint8_t> compress(std::string_view text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  size_t size = out.size();
  BrotliEncoderCompress(11, 22, BROTLI_MODE_TEXT, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

// A table with more than the offline page, to show how names are looked up.
class LocalOrigin : public ::testing::Test {
 protected:
  // Declared ahead of `entries`, which is initialized from these buffers: members are built in the
  // order they are declared.
  std::vector<std::uint8_t> index = compress("INDEX"), help = compress("HELP"),
                            guide = compress("GUIDE"), logo = compress("PNG"),
                            space = compress("SPACE");
  // The number is the length of the text before compression: 4 for "HELP", 3 for "PNG".
  std::vector<AssetEntry> entries{{"/index.html", index, 5},
                                  {"/help.html", help, 4},
                                  {"/guide/index.html", guide, 5},
                                  {"/logo.png", logo, 3},
                                  {"/a b.html", space, 5}};
  AssetTable table{entries};

  // Only the pathname reaches the lookup, so a query has no part in the choice. "none" stands for
  // a lookup that served nothing.
  std::string serve(std::string_view url_text) {
    auto url = url::Url::parse(url_text);
    EXPECT_TRUE(url) << url_text;
    auto served = serve_local_path(table, url->pathname());
    return served ? std::string(served->key) + "=" + served->body : "none";
  }
};

// An unknown path gets the index instead of no answer. "/a" and "/a/" must not pick "/a b.html",
// which merely begins alike.
TEST_F(LocalOrigin, EveryPathWithoutItsOwnAssetAnswersTheIndex) {
  for (std::string_view u :
       {"vantiro-ops-app://app.localhost", "vantiro-ops-app://app.localhost/",
        "vantiro-ops-app://app.localhost/index.html",
        "vantiro-ops-app://app.localhost/index.html?x",
        "vantiro-ops-app://app.localhost/?to=https%3A%2F%2Fx",
        "vantiro-ops-app://app.localhost/anything/deeper", "vantiro-ops-app://app.localhost/a/",
        "vantiro-ops-app://app.localhost/a", "vantiro-ops-app://app.localhost/index.html//"}) {
    EXPECT_EQ(serve(u), "/index.html=INDEX") << u;
  }
}

// "/help" is answered by "/help.html" and "/guide" by "/guide/index.html", with or without a slash
// at the end. No name here fits two keys, so the order in which the forms are tried is not settled
// by these cases.
TEST_F(LocalOrigin, FindsAnAssetByNameByHtmlSuffixAndByFolderIndex) {
  const struct {
    std::string_view url, expected;
  } cases[] = {
      {"x://h/help.html", "/help.html=HELP"},
      {"x://h/help", "/help.html=HELP"},
      {"x://h/help/", "/help.html=HELP"},
      {"x://h/guide", "/guide/index.html=GUIDE"},
      {"x://h/guide/", "/guide/index.html=GUIDE"},
      {"x://h/guide/index.html", "/guide/index.html=GUIDE"},
      {"x://h/logo.png", "/logo.png=PNG"},
      {"x://h/%68elp", "/help.html=HELP"},  // percent-decoded before the lookup
      {"x://h/a%20b", "/a b.html=SPACE"},
      {"x://h/HELP", "/index.html=INDEX"},  // names are case-sensitive
  };
  for (const auto& c : cases)
    EXPECT_EQ(serve(c.url), c.expected) << c.url;
}

// The type belongs to the key that was found, not to the path asked for: "/help" has no suffix of
// its own.
TEST_F(LocalOrigin, ContentTypeFollowsTheKey) {
  EXPECT_EQ(serve_local_path(table, "/help")->content_type, "text/html");
  EXPECT_EQ(serve_local_path(table, "/logo.png")->content_type, "image/png");
}

// The junk sits under the key that "/" leads to, so the lookup succeeds and the decoding fails.
// The empty table has no index to fall back to.
TEST(LocalOriginCorruption, CorruptDataIsNotServed) {
  const std::uint8_t junk[] = {1, 2, 3};
  const AssetEntry entries[] = {{"/index.html", junk, 3}};
  EXPECT_FALSE(serve_local_path(AssetTable(entries), "/"));
  EXPECT_FALSE(serve_local_path(AssetTable(), "/"));
}

TEST(OfflinePage, IsTheOnlyAssetAndCarriesItsTexts) {
  const AssetTable table = embedded_assets();
  ASSERT_EQ(table.entries().size(), 1u);
  auto page = table.get("/index.html");
  ASSERT_TRUE(page);
  // The recorded size has to match the unpacked page.
  EXPECT_EQ(page->size(), table.entries()[0].served_size);
  const std::string host(release::service_host);

  // The literals are split after \xbc and \xa4 because a hex escape takes in all hex digits that
  // follow: the "f" of "fen" and the "d" of "dt" would become part of it.
  for (const std::string& text : {
           std::string("<html lang=\"de\">"),
           std::string("<meta charset=\"utf-8\">"),
           std::string("<title>Vantiro Ops</title>"),
           std::string("<h1>Vantiro Ops ist gerade nicht erreichbar</h1>"),
           "<p>Die App konnte " + host +
               " nicht laden. Bitte pr\xc3\xbc"
               "fen Sie die Internetverbindung. Sobald die "
               "Verbindung steht, l\xc3\xa4"
               "dt die App von selbst neu.</p>",
           "<p lang=\"en\">Vantiro Ops could not reach " + host +
               ". It reloads by itself once you are back online.</p>",
           std::string("<button type=\"button\" id=\"retry\">Erneut versuchen</button>"),
           "data-home=\"" + std::string(release::start_url) + "\"",
           std::string("color-scheme:light dark"),
           std::string("#0E1A2B"),
           std::string("#FAFAF8"),
           std::string("#B5945A"),
       }) {
    EXPECT_NE(page->find(text), std::string::npos) << text;
  }
  // Self-contained: nothing on the page loads from elsewhere.
  EXPECT_FALSE(std::regex_search(*page, std::regex(R"(\s(src|href)\s*=|@import|url\()")));
}

}  // namespace
}  // namespace vt
