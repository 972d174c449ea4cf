/*
 * Checks how the program's start values are worked out from a start URL, a default URL, a default
 * host and the argument list. A start URL that does not parse gives way to the default URL, and
 * one without a host keeps its address but takes the default host. The base URL is then cut from
 * the URL in use, and the arguments alone decide whether the start is hidden.
 */
#include "src/state/launch.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vt {
namespace {

TEST(StartHidden, OnlyTheExactArgumentCounts) {
  const struct {
    std::vector<std::string> args;
    bool hidden;
  } cases[] = {
      {{"/usr/bin/vantiro-ops"}, false},
      {{"/usr/bin/vantiro-ops", "--hidden"}, true},
      {{"/usr/bin/vantiro-ops", "vantiro-ops://open", "--hidden"}, true},
      {{"/usr/bin/vantiro-ops", "x", "--hidden", "y"}, true},
      {{"--hidden"}, true},  // the program path is scanned too
      {{"/usr/bin/vantiro-ops", "--HIDDEN"}, false},
      {{"/usr/bin/vantiro-ops", "--hidden=1"}, false},
      {{"/usr/bin/vantiro-ops", "-hidden"}, false},
      {{"/usr/bin/vantiro-ops", " --hidden"}, false},
      {{"/usr/bin/vantiro-ops", "--hidden "}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(asks_to_start_hidden(c.args), c.hidden) << ::testing::PrintToString(c.args);
  }
}

TEST(StartValues, BaseUrlKeepsSchemeHostAndPortOnly) {
  const struct {
    // The base drops path, query and fragment but keeps the user part, as the last row shows. The
    // host leaves out the port and keeps the IPv6 brackets: "[::1]:9" gives "[::1]".
    std::string_view start, base, host;
  } cases[] = {
      {"https://www.vantiro.example/operator", "https://www.vantiro.example/",
       "www.vantiro.example"},
      {"https://www.vantiro.example/operator?tab=1#top", "https://www.vantiro.example/",
       "www.vantiro.example"},
      {"https://localhost:8443/en/operator/x?y", "https://localhost:8443/", "localhost"},
      {"https://user:pw@[::1]:9/operator", "https://user:pw@[::1]:9/", "[::1]"},
  };
  const std::vector<std::string> args{"prog"};
  for (const auto& c : cases) {
    auto v = work_out_start(c.start, "https://fallback.example/operator", "default.example", args);
    ASSERT_TRUE(v) << c.start;
    EXPECT_EQ(v->base_url.href(), c.base) << c.start;
    EXPECT_EQ(v->launch.service_host, c.host) << c.start;
    // Compared with the parsed form and not with the raw text, since parsing may normalise an
    // address.
    EXPECT_EQ(v->launch.start_url.href(), url::Url::parse(c.start)->href());
    EXPECT_FALSE(v->launch.start_hidden);
  }
}

TEST(StartValues, FallsBackToTheDefaultUrlAndHost) {
  const std::vector<std::string> args{"prog", "--hidden"};
  auto v =
      work_out_start("not a url", "https://fallback.example/operator", "default.example", args);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->launch.start_url.href(), "https://fallback.example/operator");
  EXPECT_TRUE(v->launch.start_hidden);

  // A start URL without a host takes the default service host.
  auto hostless = work_out_start("file:///operator", "https://f.example/", "default.example", args);
  ASSERT_TRUE(hostless);
  EXPECT_EQ(hostless->launch.service_host, "default.example");

  // Neither address parses, so there is nothing to start from and the result is empty.
  EXPECT_FALSE(work_out_start("nope", "also nope", "default.example", args));
}

}  // namespace
}  // namespace vt
