/*
 * Checks the two matchers that the access rules rest on: URL patterns for the address of a page,
 * and globs for window and webview labels. A pattern text is first split into origin, path, query
 * and fragment, then compared with a parsed URL: scheme, host and port must be equal, while the
 * other three parts may hold wildcards. Syntax the matcher does not support has to fail in
 * parsing, so that no pattern is accepted with a meaning other than the one written. Label globs
 * are simpler and need no parsing step.
 */
#include <gtest/gtest.h>

#include "shell/acl/label_glob.hpp"
#include "shell/acl/url_pattern.hpp"

namespace vt::shell {
namespace {

TEST(UrlPatternParsing, SplitsTheTextAndFillsInWildcards) {
  const struct {
    std::string_view text;
    std::string_view scheme, hostname, port, pathname, search, hash;
  } cases[] = {
      {"https://www.vantiro.example/operator", "https", "www.vantiro.example", "", "/operator", "*",
       "*"},
      {"https://www.vantiro.example/operator?*", "https", "www.vantiro.example", "", "/operator",
       "*", "*"},
      {"https://www.vantiro.example/en/operator/*", "https", "www.vantiro.example", "",
       "/en/operator/*", "*", "*"},
      {"https://h/a?q=1#top", "https", "h", "", "/a", "q=1", "top"},
      {"https://h/a?#", "https", "h", "", "/a", "*", "*"},
      {"https://h/a#f", "https", "h", "", "/a", "*", "f"},
      {"https://h/", "https", "h", "", "*", "*", "*"},
      {"https://h", "https", "h", "", "*", "*", "*"},
      {"https://h?q", "https", "h", "", "*", "q", "*"},
      // Origins take the form page addresses have: lower case, no default port.
      {"HTTPS://WWW.Vantiro.Example:443/operator", "https", "www.vantiro.example", "", "/operator",
       "*", "*"},
      {"https://localhost:8443/operator", "https", "localhost", "8443", "/operator", "*", "*"},
      {"https://[::1]:8443/x", "https", "[::1]", "8443", "/x", "*", "*"},
      // An escaped "?" stays in the path; an escaped "#" stays in the query.
      {"https://h/a\\?b?c\\#d", "https", "h", "", "/a\\?b", "c\\#d", "*"},
  };
  for (const auto& c : cases) {
    auto p = parse_url_pattern(c.text);
    ASSERT_TRUE(p) << c.text << ": " << p.error();
    EXPECT_EQ(p->scheme, c.scheme) << c.text;
    EXPECT_EQ(p->hostname, c.hostname) << c.text;
    EXPECT_EQ(p->port, c.port) << c.text;
    // The text keeps its escapes: in the last row the path still holds the backslash before its
    // question mark, and only the second, unescaped one starts the query.
    EXPECT_EQ(p->pathname.text(), c.pathname) << c.text;
    EXPECT_EQ(p->search.text(), c.search) << c.text;
    EXPECT_EQ(p->hash.text(), c.hash) << c.text;
  }
}

TEST(UrlPatternParsing, RefusesWhatItCannotMatchFaithfully) {
  for (std::string_view text : {
           "/operator?*",                 // no scheme and host
           "https:///operator",           // no host
           "https://*.vantiro.example/",  // wildcard host
           "https://h:*/",                // wildcard port
           "https://h:99999/",            // port out of range
           "https://user@h/",             // credentials
           "https://h/operator/*?",       // "?" after "*" is a modifier
           "https://h/operator/:id",      // named group
           "https://h/(a|b)",             // regular expression
           "https://h/{a}",               // group
           "https://h/a+",                // modifier
           "https://h/a?b?c",             // modifier in the query
           "https://h/a\\",               // dangling escape
       }) {
    // Only the failure is checked, not the message, so the wording may change freely.
    EXPECT_FALSE(parse_url_pattern(text)) << text;
  }
}

TEST(UrlPatternMatching, ComparesOriginExactlyAndTheRestByWildcards) {
  const struct {
    std::string_view pattern;
    std::string_view url;
    bool matches;
  } cases[] = {
      {"https://h/operator", "https://h/operator", true},
      {"https://h/operator", "https://h/operator?tab=1", true},
      {"https://h/operator", "https://h/operator#top", true},
      {"https://h/operator", "https://h/operator/", false},
      {"https://h/operator", "https://h/operatorx", false},
      {"https://h/operator", "https://h/Operator", false},
      {"https://h/operator/*", "https://h/operator/", true},
      {"https://h/operator/*", "https://h/operator/flights/42?x#y", true},
      {"https://h/operator/*", "https://h/operator", false},
      {"https://h/a/*/c", "https://h/a/b/c", true},
      {"https://h/a/*/c", "https://h/a/b/x/c", true},
      {"https://h/a/*/c", "https://h/a//c", true},
      {"https://h/a/*/c", "https://h/a/c", false},
      {"https://h/*ab*ba", "https://h/aba", false},  // the pieces may not overlap
      {"https://h/*ab*ba", "https://h/abba", true},
      {"https://h/*a*a", "https://h/aa", true},
      {"https://h/a\\*", "https://h/a*", true},
      {"https://h/a\\*", "https://h/ab", false},
      {"https://h/", "https://h/anything/at/all?q#f", true},
      {"https://h/x?tab=*", "https://h/x?tab=1", true},
      {"https://h/x?tab=*", "https://h/x?mode=1", false},
      {"https://h/x?tab=*", "https://h/x", false},
      {"https://h/x#top", "https://h/x#top", true},
      {"https://h/x#top", "https://h/x#bottom", false},
      // Origin: scheme, host and port exactly, in their parsed form.
      {"https://h/x", "http://h/x", false},
      {"https://h/x", "https://H/x", true},
      {"https://h/x", "https://h:443/x", true},
      {"https://h/x", "https://h:8443/x", false},
      {"https://h:8443/x", "https://h/x", false},
      {"https://www.h.example/x", "https://h.example/x", false},
      {"https://h.example/x", "https://www.h.example/x", false},
      {"https://h/x", "https://user:secret@h/x", true},  // credentials are not part of a pattern
      // Paths are compared in their serialised (percent-encoded) form.
      {"https://h/a%20b", "https://h/a b", true},
  };
  for (const auto& c : cases) {
    auto p = parse_url_pattern(c.pattern);
    ASSERT_TRUE(p) << c.pattern;
    // The address goes through the same parser as a page's, which lowers the host, drops port 443
    // for https and encodes a space as %20. The pattern is compared with that form, not with the
    // text in the table.
    auto u = url::Url::parse(c.url);
    ASSERT_TRUE(u) << c.url;
    EXPECT_EQ(matches(*p, *u), c.matches) << c.pattern << " against " << c.url;
  }
}

// A star stands for any run of characters, even none, and a question mark for exactly one: m?in
// takes main but not min. Case counts. Wildcards are special in the pattern only, so a star inside
// a label is an ordinary character: *b does not match ab*, as that label ends in a star.
TEST(LabelGlob, PlainLabelsMatchOnlyThemselves) {
  const struct {
    std::string_view pattern, label;
    bool matches;
  } cases[] = {
      {"main", "main", true},    {"main", "Main", false}, {"main", "main2", false},
      {"main", "mai", false},    {"main", "", false},     {"*", "", true},
      {"*", "settings", true},   {"m*n", "main", true},   {"m*n", "mainx", false},
      {"m?in", "main", true},    {"m?in", "min", false},  {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXcYb", false}, {"*b", "ab*", false},    {"a*", "a*", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(label_matches(c.pattern, c.label), c.matches) << c.pattern << " / " << c.label;
  }
}

}  // namespace
}  // namespace vt::shell
