/*
 * Checks the steps that turn a program link into a page address. sanitize_operator_path decides
 * whether a path lies in the operator areas, link_target parses a whole link and builds the https
 * target on the service's base URL, and shell::accepted_link picks a link out of a command line.
 * The tables pin the path rule alone first and then its effect inside links, where
 * percent-decoding of the query comes before the check.
 */
#include "src/navigation/links.hpp"

#include <gtest/gtest.h>

#include "shell/facilities/deep_link.hpp"

namespace vt {
namespace {

// The area name must be followed by the end, a slash or a question mark, which is why /operatorx
// and /operator#x fail. Dot segments are looked for in the path part only, so /operator?a=../..
// passes while /operator/../admin does not. Tabs, newlines and trailing spaces or control
// characters must not hide a dot segment, because URL parsers strip them: "/operator/.\t./admin"
// would become /operator/../admin.
TEST(OperatorPath, AcceptsOnlyTheOperatorAreas) {
  const struct {
    std::string_view path;
    bool accepted;
  } cases[] = {
      {"/operator", true},
      {"/operator/", true},
      {"/operator/flights/42", true},
      {"/operator?tab=1", true},
      {"/operator/x?a=1#top", true},
      {"/en/operator", true},
      {"/en/operator/x?y", true},
      {"/en/operator?q", true},
      {"", false},
      {"operator", false},
      {"//operator", false},
      {"//evil.example/operator", false},
      {"/operator\\x", false},
      {"\\operator", false},
      {"/operatorx", false},
      {"/operator#x", false},
      {"/en", false},
      {"/en/", false},
      {"/enoperator", false},
      {"/en/en/operator", false},
      {"/de/operator", false},
      {"/Operator", false},
      {"/", false},
      {"/operator/../admin", false},
      {"/operator/x/../../admin", false},
      {"/en/operator/..", false},
      {"/operator/%2e%2E/admin", false},
      {"/operator/.%2e/admin", false},
      {"/operator/%2E./admin", false},
      {"/operator/./x", false},
      {"/operator/.\t./admin", false},
      {"/operator/.\n./admin", false},
      {"/operator/.. ", false},
      {"/operator/..\x01", false},
      {"/operator/..x/.x/x../%2ex", true},
      {"/operator?a=../..", true},
      {"/operator/x#/../..", true},
  };
  for (const auto& c : cases) {
    auto r = sanitize_operator_path(c.path);
    EXPECT_EQ(r.has_value(), c.accepted) << c.path;
    // An accepted path comes back unchanged, query and fragment included; nothing is normalised.
    if (r) {
      EXPECT_EQ(*r, c.path);
    }
  }
}

// Reading the query decodes a value once, so %252e%252e reaches the path check as %2e%2e and is
// still refused. With a repeated path the first one counts. A missing path means /operator, but an
// empty or refused one drops the link. A refused next is milder: the sign-in link is kept and next
// becomes /operator.
TEST(LinkTarget, MapsOpenAndAuthLinksOntoTheService) {
  const url::Url base = *url::Url::parse("https://www.vantiro.example/");
  // Exactly 16 characters, the shortest accepted link value, using both permitted punctuation
  // marks. The longest is 200, so the cases at 15 and 201 sit just outside the range.
  const std::string t16 = "abcdefghij-_0123";
  const std::string t200(200, 'a');
  const struct {
    std::string link;
    std::string target;  // "" = dropped
  } cases[] = {
      {"vantiro-ops://open", "https://www.vantiro.example/operator"},
      {"vantiro-ops://open?path=/en/operator/x%3Fa%3D1",
       "https://www.vantiro.example/en/operator/x?a=1"},
      {"vantiro-ops://open?path=%2Foperator%2Fflights&path=/en/operator",
       "https://www.vantiro.example/operator/flights"},
      {"vantiro-ops://open/ignored/path?path=/operator#frag",
       "https://www.vantiro.example/operator"},
      {"vantiro-ops://open?path=//evil.example/operator", ""},
      {"vantiro-ops://open?path=/operator%5Cx", ""},
      {"vantiro-ops://open?path=/operatorx", ""},
      {"vantiro-ops://open?path=/en", ""},
      {"vantiro-ops://open?path=/operator/../admin", ""},
      {"vantiro-ops://open?path=/operator/%252e%252e/admin", ""},
      {"vantiro-ops://open?path=/operator/.%09./admin", ""},
      {"vantiro-ops://open?path=", ""},  // refused paths do not fall back
      // Dot segments, written plainly or percent-encoded, are refused wherever they lead.
      {"vantiro-ops://open?path=/operator/%2e%2e/api/x", ""},
      {"vantiro-ops://open?path=/operator/%252E%252e/api/x", ""},
      {"vantiro-ops://open?path=/en/operator/../../api", ""},
      {"vantiro-ops://open?path=/operator/./x/../y", ""},
      {"vantiro-ops://OPEN", ""},
      {"vantiro-ops://Open?path=/operator", ""},
      {"vantiro-ops:open?path=/operator", ""},  // no host
      {"https://open/?path=/operator", ""},
      {"vantiro-ops://close", ""},
      {"not a link", ""},
      {"vantiro-ops://auth?link=" + t16,
       "https://www.vantiro.example/auth/link/" + t16 + "?next=%2Foperator"},
      {"vantiro-ops://auth?link=" + t200,
       "https://www.vantiro.example/auth/link/" + t200 + "?next=%2Foperator"},
      {"vantiro-ops://auth?link=" + t16 + "&next=/en/operator/x",
       "https://www.vantiro.example/auth/link/" + t16 + "?next=%2Fen%2Foperator%2Fx"},
      {"vantiro-ops://auth?link=" + t16 + "&next=/login",
       "https://www.vantiro.example/auth/link/" + t16 + "?next=%2Foperator"},
      {"vantiro-ops://auth?link=" + t16 + "&next=/operator/../login",
       "https://www.vantiro.example/auth/link/" + t16 + "?next=%2Foperator"},
      {"vantiro-ops://auth?link=" + t16 + "&next=/operator/%252e%252e/login",
       "https://www.vantiro.example/auth/link/" + t16 + "?next=%2Foperator"},
      {"vantiro-ops://auth?link=" + t16.substr(1), ""},  // 15 characters
      {"vantiro-ops://auth?link=" + t200 + "a", ""},     // 201 characters
      {"vantiro-ops://auth?link=abcdefghij.0123456", ""},
      {"vantiro-ops://auth?link=abcdefghij%C3%A40123456", ""},  // a non-ASCII letter
      {"vantiro-ops://auth?link=abcdefghij+0123456", ""},       // "+" reads as a space
      {"vantiro-ops://auth", ""},
      {"vantiro-ops://AUTH?link=" + t16, ""},
  };
  for (const auto& c : cases) {
    auto target = link_target(c.link, base);
    // A missing target is mapped to an empty string, which lets dropped and accepted links share
    // one comparison.
    EXPECT_EQ(target ? std::string(target->href()) : std::string(), c.target) << c.link;
  }
}

// The target takes the port from the base as well as the host: a base on 8443 gives a target on
// 8443.
TEST(LinkTarget, KeepsTheBasePort) {
  auto target = link_target("vantiro-ops://open?path=/operator/a",
                            *url::Url::parse("https://localhost:8443/"));
  ASSERT_TRUE(target);
  EXPECT_EQ(target->href(), "https://localhost:8443/operator/a");
}

// The list must hold the program name and one link, nothing more. An extra --hidden is enough to
// refuse an otherwise good link, so such launches need handling elsewhere. The result is the
// parsed form, with its scheme in lower case.
TEST(SingleArgumentRule, AcceptsOneLinkOfAConfiguredScheme) {
  const std::vector<std::string> schemes{"vantiro-ops"};
  using Args = std::vector<std::string>;
  EXPECT_EQ(shell::accepted_link(Args{"prog", "vantiro-ops://open"}, schemes),
            "vantiro-ops://open");
  EXPECT_EQ(shell::accepted_link(Args{"prog", "VANTIRO-OPS://open"}, schemes),
            "vantiro-ops://open");  // schemes compare after parsing
  EXPECT_FALSE(shell::accepted_link(Args{"prog"}, schemes));
  EXPECT_FALSE(shell::accepted_link(Args{"prog", "--hidden", "vantiro-ops://open"}, schemes));
  EXPECT_FALSE(shell::accepted_link(Args{"prog", "https://x/"}, schemes));
  EXPECT_FALSE(shell::accepted_link(Args{"prog", "not a url"}, schemes));
}

}  // namespace
}  // namespace vt
