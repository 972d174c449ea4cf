// The URL parser's states, relative resolution, file URLs, opaque paths, percent-encoding per
// component and the getters, from the URL Standard's rules.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "url/url.hpp"

namespace vt::url {
namespace {

// Either the expected href or the expected reason for failure.
using Outcome = std::variant<std::string_view, ParseError>;

struct Case {
  std::string_view input;
  std::optional<std::string_view> base;
  Outcome expected;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << "input \"" << c.input << "\" base " << (c.base ? *c.base : "null");
}

std::expected<Url, ParseError> parse(const Case& c) {
  if (!c.base) return Url::parse(c.input);
  const auto base = Url::parse(*c.base);
  if (!base) return std::unexpected(base.error());
  return Url::parse(c.input, *base);
}

void check(const Case& c) {
  const auto url = parse(c);
  if (const auto* href = std::get_if<std::string_view>(&c.expected)) {
    ASSERT_TRUE(url) << "fails with " << to_string(url.error());
    EXPECT_EQ(url->href(), *href);
    // Serialising is idempotent: the href parses back to itself.
    const auto again = Url::parse(url->href());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->href(), url->href());
  } else {
    ASSERT_FALSE(url) << "parses as " << url->href();
    EXPECT_EQ(url.error(), std::get<ParseError>(c.expected));
  }
}

class ParserStates : public testing::TestWithParam<Case> {};
TEST_P(ParserStates, GivesHrefOrError) {
  check(GetParam());
}

constexpr std::optional<std::string_view> none;

INSTANTIATE_TEST_SUITE_P(
    Url, ParserStates,
    testing::Values(
        // Leading/trailing C0 controls and spaces are trimmed; tabs and newlines vanish.
        Case{" \x01 http://h/ \x1F", none, "http://h/"},
        Case{"ht\ttp://h/a\nb\r", none, "http://h/ab"},
        // scheme start / scheme / no scheme
        Case{"HTTP://H/", none, "http://h/"}, Case{"a+b-c.d:x", none, "a+b-c.d:x"},
        Case{"1a:x", none, ParseError::invalid_scheme},
        Case{"a_b:x", none, ParseError::invalid_scheme}, Case{"", none, ParseError::invalid_scheme},
        Case{"x", "mailto:a@b", ParseError::invalid_base},
        Case{"#f", "mailto:a@b?q#old", "mailto:a@b?q#f"},
        // special relative or authority (same special scheme as the base)
        Case{"http:g", "http://a/b/c", "http://a/b/g"},
        Case{"http://g", "http://a/b/c", "http://g/"},
        Case{"https:g", "http://a/b/c", "https://g/"},
        // path or authority (non-special)
        Case{"foo://h/p", none, "foo://h/p"}, Case{"foo:/p", none, "foo:/p"},
        Case{"foo://", none, "foo://"},
        // special authority slashes / ignore slashes: any number of slashes or backslashes
        Case{"http:h", none, "http://h/"}, Case{"http:\\\\//\\h", none, "http://h/"},
        Case{"http://", none, ParseError::invalid_host},
        // authority: credentials end at the last "@", the first ":" splits them
        Case{"http://u:p@h/", none, "http://u:p@h/"}, Case{"http://u:@h/", none, "http://u@h/"},
        Case{"http://:p@h/", none, "http://:p@h/"}, Case{"http://@h/", none, "http://h/"},
        Case{"http://a@b@h/", none, "http://a%40b@h/"},
        Case{"http://u:p:q@h/", none, "http://u:p%3Aq@h/"},
        Case{"http://u@/", none, ParseError::invalid_credentials},
        Case{"foo://u@", none, ParseError::invalid_credentials},
        Case{"http://h/@x", none, "http://h/@x"},
        // host and port
        Case{"http://:80/", none, ParseError::invalid_host},
        Case{"foo://:80/", none, ParseError::invalid_host}, Case{"http://h:/", none, "http://h/"},
        Case{"http://h:0080/", none, "http://h/"}, Case{"http://h:08080/", none, "http://h:8080/"},
        Case{"https://h:443/", none, "https://h/"}, Case{"ws://h:443/", none, "ws://h:443/"},
        Case{"foo://h:80/", none, "foo://h:80/"}, Case{"http://h:65535/", none, "http://h:65535/"},
        Case{"http://h:65536/", none, ParseError::invalid_port},
        Case{"http://h:999999999999999999999/", none, ParseError::invalid_port},
        Case{"http://h:8a/", none, ParseError::invalid_port},
        Case{"http://[::1]:81/", none, "http://[::1]:81/"},
        Case{"http://h:81?q", none, "http://h:81/?q"},
        // path start / path: dot segments in all their spellings
        Case{"http://h/a/./b/../c", none, "http://h/a/c"},
        Case{"http://h/a/%2e/b/%2E%2e/c", none, "http://h/a/c"},
        Case{"http://h/a/b/.%2E", none, "http://h/a/"}, Case{"http://h/a/%2e.", none, "http://h/"},
        Case{"http://h/..", none, "http://h/"}, Case{"http://h/.", none, "http://h/"},
        Case{"http://h/a/..?q", none, "http://h/?q"}, Case{"http://h/a/.#f", none, "http://h/a/#f"},
        Case{"http://h/...", none, "http://h/..."}, Case{"http://h\\a\\..\\b", none, "http://h/b"},
        Case{"foo://h/a\\..\\b", none, "foo://h/a\\..\\b"}, Case{"foo://h", none, "foo://h"},
        Case{"foo://h?q", none, "foo://h?q"},
        // A host-less path that starts with an empty segment is kept apart from a host.
        Case{"web+demo:/.//not-a-host/", none, "web+demo:/.//not-a-host/"},
        Case{"web+demo:/path/..//not-a-host/", none, "web+demo:/.//not-a-host/"},
        Case{"..//x", "foo:/a/b", "foo:/.//x"},
        // opaque path: C0 controls encoded, a space before "?" or "#" becomes "%20"
        Case{"mailto:a b", none, "mailto:a b"}, Case{"mailto:a b ?q", none, "mailto:a b%20?q"},
        Case{"mailto:a  #f", none, "mailto:a %20#f"},
        Case{"data:x,\x01\x7F\xC3\xBC", none, "data:x,%01%7F%C3%BC"},
        Case{"sc:\\../", none, "sc:\\../"},
        // ill-formed UTF-8 reads as U+FFFD
        Case{"http://h/\xFF?\xC3", none, "http://h/%EF%BF%BD?%EF%BF%BD"}));

// Relative references against "http://a/b/c/d;p?q": the examples of RFC 3986 section 5.4 (the
// URL Standard keeps their results), then where special schemes go their own way.
constexpr std::string_view rfc_base = "http://a/b/c/d;p?q";

INSTANTIATE_TEST_SUITE_P(
    Relative, ParserStates,
    testing::Values(
        Case{"g:h", rfc_base, "g:h"}, Case{"g", rfc_base, "http://a/b/c/g"},
        Case{"./g", rfc_base, "http://a/b/c/g"}, Case{"g/", rfc_base, "http://a/b/c/g/"},
        Case{"/g", rfc_base, "http://a/g"}, Case{"//g", rfc_base, "http://g/"},
        Case{"?y", rfc_base, "http://a/b/c/d;p?y"}, Case{"g?y", rfc_base, "http://a/b/c/g?y"},
        Case{"#s", rfc_base, "http://a/b/c/d;p?q#s"}, Case{"g#s", rfc_base, "http://a/b/c/g#s"},
        Case{";x", rfc_base, "http://a/b/c/;x"}, Case{"", rfc_base, "http://a/b/c/d;p?q"},
        Case{".", rfc_base, "http://a/b/c/"}, Case{"..", rfc_base, "http://a/b/"},
        Case{"../g", rfc_base, "http://a/b/g"}, Case{"../..", rfc_base, "http://a/"},
        Case{"../../g", rfc_base, "http://a/g"}, Case{"../../../g", rfc_base, "http://a/g"},
        Case{"/./g", rfc_base, "http://a/g"}, Case{"/../g", rfc_base, "http://a/g"},
        Case{"g.", rfc_base, "http://a/b/c/g."}, Case{"..g", rfc_base, "http://a/b/c/..g"},
        Case{"./g/.", rfc_base, "http://a/b/c/g/"}, Case{"g/../h", rfc_base, "http://a/b/c/h"},
        Case{"g;x=1/../y", rfc_base, "http://a/b/c/y"},
        Case{"g?y/./x", rfc_base, "http://a/b/c/g?y/./x"},
        Case{"g#s/../x", rfc_base, "http://a/b/c/g#s/../x"},
        // RFC 3986 would keep "http:g"; a special scheme equal to the base's is
        // read relatively.
        Case{"http:g", rfc_base, "http://a/b/c/g"}, Case{"\\\\g\\h", rfc_base, "http://g/h"},
        Case{"\\g", rfc_base, "http://a/g"}, Case{"//u:p@g:81/x", rfc_base, "http://u:p@g:81/x"},
        Case{"?", "http://u:p@a:81/b?q#f", "http://u:p@a:81/b?"},
        Case{"x", "http://u:p@a:81/b?q#f", "http://u:p@a:81/x"},
        // Non-special bases: backslashes are ordinary.
        Case{"../d", "foo://a/b/c", "foo://a/d"}, Case{"\\x", "foo://a/b/c", "foo://a/b/\\x"},
        Case{"//h", "foo://a/b", "foo://h"}, Case{"/x", "foo:/a/b", "foo:/x"},
        Case{"x", "foo:/a/b", "foo:/a/x"}));

// file URLs: drive letters, "localhost", and taking over the base's host and drive.
INSTANTIATE_TEST_SUITE_P(
    File, ParserStates,
    testing::Values(
        Case{"file:///C|/a", none, "file:///C:/a"}, Case{"file:C:/a", none, "file:///C:/a"},
        Case{"file:/C|", none, "file:///C:"}, Case{"file://C:/a", none, "file:///C:/a"},
        Case{"file://c|", none, "file:///c:"}, Case{"file:///C:/../..", none, "file:///C:/"},
        Case{"file:///a/C|/b", none, "file:///a/C|/b"},
        Case{"file://localhost/x", none, "file:///x"},
        Case{"file://LocalHost/x", none, "file:///x"},
        Case{"file://loc%61lhost/x", none, "file:///x"}, Case{"file://h%41/x", none, "file://ha/x"},
        Case{"file://0x7f.1/x", none, "file://127.0.0.1/x"},
        Case{"file://u@h/x", none, ParseError::invalid_host},
        Case{"file://h:80/x", none, ParseError::invalid_host}, Case{"file:", none, "file:///"},
        Case{"file:x", none, "file:///x"}, Case{"..", "file:///C:/a/b", "file:///C:/"},
        Case{"../../..", "file:///C:/a", "file:///C:/"}, Case{"/x", "file:///C:/a", "file:///C:/x"},
        Case{"/D:/x", "file:///C:/a", "file:///D:/x"}, Case{"D|", "file:///C:/a", "file:///D:"},
        Case{"x", "file://h/a/b", "file://h/a/x"}, Case{"?q", "file://h/a?old#f", "file://h/a?q"},
        Case{"", "file://h/a?q#f", "file://h/a?q"}, Case{"file:x", "file://h/a/b", "file://h/a/x"},
        Case{"//g/x", "file://h/a", "file://g/x"}, Case{"\\\\g", "file://h/a", "file://g/"},
        Case{"x", "http://h/a", "http://h/x"}));

// What each component percent-encodes, one code point at a time, embedded as "a" + c + "b".
// userinfo goes in the password, so that ":" is not the separator.
struct EncodeCase {
  std::string_view c;
  std::string_view userinfo, path, special_query, query, fragment, opaque_path;
};

void PrintTo(const EncodeCase& c, std::ostream* os) {
  *os << "code point \"" << c.c << "\"";
}

class PercentEncodeSets : public testing::TestWithParam<EncodeCase> {};

TEST_P(PercentEncodeSets, PerComponent) {
  const auto& p = GetParam();
  const std::string c(p.c);
  const auto component = [&](const std::string& input, std::string_view (Url::*getter)() const) {
    const auto url = Url::parse(input);
    return url ? std::string((*url.*getter)()) : "failure: " + std::string(to_string(url.error()));
  };
  // Appended, not "a" + std::string(s): GCC 12 at -O3 warns about that (-Wrestrict).
  const auto quoted = [](std::string_view s) {
    std::string out = "a";
    out += s;
    out += "b";
    return out;
  };
  EXPECT_EQ(component("http://u:a" + c + "b@h/", &Url::password), quoted(p.userinfo));
  std::string path = "/";
  path += quoted(p.path);
  EXPECT_EQ(component("http://h/a" + c + "b", &Url::pathname), path);
  EXPECT_EQ(component("http://h/?a" + c + "b", &Url::query), quoted(p.special_query));
  EXPECT_EQ(component("foo://h/?a" + c + "b", &Url::query), quoted(p.query));
  EXPECT_EQ(component("http://h/#a" + c + "b", &Url::fragment), quoted(p.fragment));
  EXPECT_EQ(component("foo:a" + c + "b", &Url::pathname), quoted(p.opaque_path));
}

INSTANTIATE_TEST_SUITE_P(Url, PercentEncodeSets,
                         testing::Values(
                             //         c       userinfo  path   sp.query query  fragment opaque
                             EncodeCase{" ", "%20", "%20", "%20", "%20", "%20", " "},
                             EncodeCase{"\"", "%22", "%22", "%22", "%22", "%22", "\""},
                             EncodeCase{"<", "%3C", "%3C", "%3C", "%3C", "%3C", "<"},
                             EncodeCase{">", "%3E", "%3E", "%3E", "%3E", "%3E", ">"},
                             EncodeCase{"`", "%60", "%60", "`", "`", "%60", "`"},
                             EncodeCase{"'", "'", "'", "%27", "'", "'", "'"},
                             EncodeCase{"{", "%7B", "%7B", "{", "{", "{", "{"},
                             EncodeCase{"}", "%7D", "%7D", "}", "}", "}", "}"},
                             EncodeCase{"^", "%5E", "%5E", "^", "^", "^", "^"},
                             EncodeCase{"|", "%7C", "|", "|", "|", "|", "|"},
                             EncodeCase{"[", "%5B", "[", "[", "[", "[", "["},
                             EncodeCase{"]", "%5D", "]", "]", "]", "]", "]"},
                             EncodeCase{";", "%3B", ";", ";", ";", ";", ";"},
                             EncodeCase{"=", "%3D", "=", "=", "=", "=", "="},
                             EncodeCase{"%", "%", "%", "%", "%", "%", "%"},
                             EncodeCase{"%41", "%41", "%41", "%41", "%41", "%41", "%41"},
                             EncodeCase{"~", "~", "~", "~", "~", "~", "~"},
                             EncodeCase{"\x01", "%01", "%01", "%01", "%01", "%01", "%01"},
                             EncodeCase{"\x7F", "%7F", "%7F", "%7F", "%7F", "%7F", "%7F"},
                             EncodeCase{"\xC3\xA9", "%C3%A9", "%C3%A9", "%C3%A9", "%C3%A9",
                                        "%C3%A9", "%C3%A9"}));

// "?" and "#" end the components before them, so they only stay literal further on.
TEST(PercentEncodeSets, DelimitersOfLaterComponentsStay) {
  const auto url = Url::parse("http://h/a?b?c#d?e#f");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->pathname(), "/a");
  EXPECT_EQ(url->query(), "b?c");
  EXPECT_EQ(url->fragment(), "d?e#f");
}

TEST(UrlGetters, ComponentsWithPunctuation) {
  const auto url = Url::parse("HTTPS://us%65r:p%40ss@Example.COM:8443/p/a%2Fth?q=1&r#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://us%65r:p%40ss@example.com:8443/p/a%2Fth?q=1&r#frag");
  EXPECT_EQ(url->protocol(), "https:");
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->username(), "us%65r");
  EXPECT_EQ(url->password(), "p%40ss");
  EXPECT_EQ(url->host(), "example.com:8443");
  EXPECT_EQ(url->hostname(), "example.com");
  EXPECT_EQ(url->port(), "8443");
  EXPECT_EQ(url->port_number(), 8443);
  EXPECT_EQ(url->pathname(), "/p/a%2Fth");
  EXPECT_EQ(url->search(), "?q=1&r");
  EXPECT_EQ(url->query(), "q=1&r");
  EXPECT_EQ(url->hash(), "#frag");
  EXPECT_EQ(url->fragment(), "frag");
  EXPECT_TRUE(url->is_special());
  EXPECT_FALSE(url->has_opaque_path());
}

// An empty query or fragment is present but reads as "" through search() and hash().
TEST(UrlGetters, EmptyQueryAndFragmentAreNotAbsent) {
  const auto url = Url::parse("http://h/?#");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "http://h/?#");
  EXPECT_TRUE(url->has_query());
  EXPECT_TRUE(url->has_fragment());
  EXPECT_EQ(url->search(), "");
  EXPECT_EQ(url->hash(), "");

  const auto bare = Url::parse("sc:x");
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->has_host());
  EXPECT_FALSE(bare->has_query());
  EXPECT_FALSE(bare->has_fragment());
  EXPECT_TRUE(bare->has_opaque_path());
  EXPECT_EQ(bare->host(), "");
  EXPECT_EQ(bare->port_number(), std::nullopt);
}

TEST(UrlGetters, HrefWithoutHostOrPathKeepsPathnameClean) {
  const auto url = Url::parse("web+demo:/.//x?q");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->pathname(), "//x");
  EXPECT_EQ(url->search(), "?q");
}

struct OriginCase {
  std::string_view input;
  std::string_view origin;
};

class UrlOrigin : public testing::TestWithParam<OriginCase> {};

TEST_P(UrlOrigin, IsTupleOrNull) {
  const auto url = Url::parse(GetParam().input);
  ASSERT_TRUE(url) << GetParam().input;
  EXPECT_EQ(url->origin(), GetParam().origin) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Url, UrlOrigin,
    testing::Values(OriginCase{"https://u:p@H:443/x?q#f", "https://h"},
                    OriginCase{"http://h:8080/", "http://h:8080"},
                    OriginCase{"ws://[::1]:80/", "ws://[::1]"}, OriginCase{"wss://h/", "wss://h"},
                    OriginCase{"ftp://h:21/", "ftp://h"}, OriginCase{"file:///x", "null"},
                    OriginCase{"foo://h/", "null"}, OriginCase{"data:text/plain,x", "null"},
                    OriginCase{"blob:https://h:8443/uuid", "https://h:8443"},
                    OriginCase{"blob:http://h/uuid", "http://h"},
                    OriginCase{"blob:ftp://h/uuid", "null"},
                    OriginCase{"blob:file:///uuid", "null"}, OriginCase{"blob:uuid", "null"}));

TEST(UrlEquality, ComparesSerialisations) {
  EXPECT_EQ(*Url::parse("HTTP://H:80/a/../b"), *Url::parse("http://h/b"));
  EXPECT_NE(*Url::parse("http://h/b"), *Url::parse("http://h/b#"));
}

}  // namespace
}  // namespace vt::url
