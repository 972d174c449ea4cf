/*
 * Tables of addresses and the decision each must get: stay in the window, open outside, or be
 * denied. The local classify helper parses the text and passes the URL to classify_navigation with
 * a service host chosen by the test, so the same rules are tried on the default host and on
 * localhost. The last test covers the shorter overload, which takes the bare domain from the
 * build's configuration.
 */
#include "src/navigation/policy.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "shell/context/app_config.hpp"

namespace vt {

// Lets the test library print a decision by name when an expectation fails. It stands outside the
// unnamed namespace, beside the enum, so that argument-dependent lookup finds it from inside the
// library.
std::ostream& operator<<(std::ostream& out, NavigationDecision d) {
  switch (d) {
    case NavigationDecision::allow:
      return out << "Allow";
    case NavigationDecision::open_external:
      return out << "OpenExternal";
    case NavigationDecision::deny:
      return out << "Deny";
  }
  // Reached only by a value that matches no enumerator.
  return out << "?";
}

namespace {

using enum NavigationDecision;

// Passed in explicitly, which keeps the tables independent of the host the build was configured
// with.
constexpr std::string_view default_host = "www.vantiro.example";
constexpr std::string_view bare_domain = "vantiro.example";

struct Case {
  std::string_view url;
  NavigationDecision expected;
};

// A text that does not parse is a mistake in the table. It is recorded as a failure, and the early
// return keeps the empty result from being dereferenced; an ASSERT macro cannot be used in a
// function that returns a value.
NavigationDecision classify(std::string_view text, std::string_view service_host) {
  auto url = url::Url::parse(text);
  EXPECT_TRUE(url) << text;
  if (!url) return deny;
  return classify_navigation(*url, service_host, default_host, bare_domain);
}

// Prefixes with a trailing slash need something below them or the slash itself: /api/ stays, /api
// leaves. One language prefix is skipped, not two, so /en/en/operator leaves. The browser-side
// sign-in paths are matched without skipping it: /auth/desktop leaves, whereas /en/auth/desktop
// stays as an ordinary /auth/ page. That match has no boundary after the name, so /auth/desktopx
// leaves too, while /api/auth/idp stays because its rule includes the next slash.
TEST(NavigationPolicy, OnTheDefaultServiceHost) {
  const Case cases[] = {
      // The operator area and its language prefix.
      {"https://www.vantiro.example/operator", allow},
      {"https://www.vantiro.example/operator/", allow},
      {"https://www.vantiro.example/operator/shifts/12", allow},
      {"https://www.vantiro.example/operatorx", open_external},
      {"https://www.vantiro.example/en/operator", allow},
      {"https://www.vantiro.example/en/operator/shifts", allow},
      {"https://www.vantiro.example/en", open_external},
      {"https://www.vantiro.example/en/", open_external},
      {"https://www.vantiro.example/enx/operator", open_external},
      {"https://www.vantiro.example/en/en/operator", open_external},
      {"https://www.vantiro.example/", open_external},
      {"https://www.vantiro.example", open_external},
      {"https://www.vantiro.example/pricing", open_external},
      // Sign-in: the browser-side flows leave, the rest stays.
      {"https://www.vantiro.example/auth/desktop", open_external},
      {"https://www.vantiro.example/auth/desktop/start?state=1", open_external},
      {"https://www.vantiro.example/auth/desktopx", open_external},
      {"https://www.vantiro.example/en/auth/desktop", allow},
      {"https://www.vantiro.example/auth/callback", allow},
      {"https://www.vantiro.example/auth", open_external},
      {"https://www.vantiro.example/api/auth/idp/google", open_external},
      {"https://www.vantiro.example/api/auth/idp", allow},
      {"https://www.vantiro.example/api/auth/session", allow},
      {"https://www.vantiro.example/api/", allow},
      {"https://www.vantiro.example/api", open_external},
      {"https://www.vantiro.example/_next/static/app.js", allow},
      {"https://www.vantiro.example/_next", open_external},
      // The remaining in-app entries and their boundaries.
      {"https://www.vantiro.example/login", allow},
      {"https://www.vantiro.example/login/x", allow},
      {"https://www.vantiro.example/loginx", open_external},
      {"https://www.vantiro.example/en/login", allow},
      {"https://www.vantiro.example/__/auth/handler", allow},
      {"https://www.vantiro.example/__/auth", open_external},
      {"https://www.vantiro.example/reset-password", allow},
      {"https://www.vantiro.example/reset-passwords", open_external},
      {"https://www.vantiro.example/forgot-password/x", allow},
      {"https://www.vantiro.example/profile/security", allow},
      {"https://www.vantiro.example/profile/security/keys", allow},
      {"https://www.vantiro.example/profile", open_external},
      {"https://www.vantiro.example/Operator", open_external},
      // Query and fragment are not part of the path.
      {"https://www.vantiro.example/operator?next=/pricing#top", allow},
      {"https://www.vantiro.example/pricing?to=/operator", open_external},
      {"https://www.vantiro.example/?x#/operator", open_external},
      // The bare domain counts as the default service host; nothing else does.
      {"https://vantiro.example/login", allow},
      {"https://vantiro.example/pricing", open_external},
      {"https://www.vantiro.example:8443/operator", allow},
      {"https://other.example/operator", open_external},
      {"https://app.vantiro.example/operator", open_external},
      {"https://www.vantiro.example.evil.example/operator", open_external},
      {"https://[::1]/operator", open_external},
      // The local asset host over https, whatever the path.
      {"https://app.localhost/", allow},
      {"https://app.localhost/anything?x", allow},
      // Plain http opens outside unless it is this machine, which is not the service here.
      {"http://app.localhost/", open_external},
      {"http://www.vantiro.example/operator", open_external},
      {"http://localhost/operator", open_external},
      {"http://127.0.0.1:8080/operator", open_external},
      // Schemes decided by themselves.
      {"mailto:ops@vantiro.example", open_external},
      {"tel:+15550100", open_external},
      {"sms:+15550100", open_external},
      {"about:blank", allow},
      {"data:text/html,hi", allow},
      {"blob:https://www.vantiro.example/1b4e28ba", allow},
      {"asset://localhost/x", allow},
      {"vantiro-ops-app://app.localhost/index.html", allow},
      {"vantiro-ops-app://elsewhere/", allow},
      {"file:///etc/passwd", deny},
      {"ftp://www.vantiro.example/operator", deny},
      {"javascript:alert(1)", deny},
      {"vantiro-ops://open?x", deny},
      {"wss://www.vantiro.example/api/live", deny},
  };
  // The host is compared without its port, as the 8443 case shows, and as a whole, so a longer
  // name that merely begins with the service host leaves. An unlisted scheme such as wss is denied
  // even on the service host, whereas an unknown https host is opened outside.
  for (const auto& c : cases)
    EXPECT_EQ(classify(c.url, default_host), c.expected) << c.url;
}

TEST(NavigationPolicy, OnALocalServiceHost) {
  const Case cases[] = {
      {"http://localhost:1234/operator", allow},
      {"https://localhost/operator", allow},
      {"http://localhost/pricing", open_external},
      {"http://localhost/auth/desktop", open_external},
      {"http://127.0.0.1:1234/operator", open_external},
      {"https://www.vantiro.example/operator", open_external},
      {"https://vantiro.example/login", open_external},
      {"https://app.localhost/x", allow},
  };
  for (const auto& c : cases)
    EXPECT_EQ(classify(c.url, "localhost"), c.expected) << c.url;
}

// The same bare-domain address is classified twice with only the service host changed: it stays on
// the default host and leaves on localhost. The address is built from the variant, so the test
// holds for any build configuration whose two domains are set consistently.
TEST(NavigationPolicy, OneHostOverloadTakesTheBareDomainFromTheBuildVariant) {
  const BuildVariant& variant = app_config().variant;
  auto bare = url::Url::parse("https://" + std::string(variant.bare_service_domain) + "/login");
  // Must stop the test here, because the next lines dereference the parsed URL.
  ASSERT_TRUE(bare);
  EXPECT_EQ(classify_navigation(*bare, variant.default_service_host), allow);
  EXPECT_EQ(classify_navigation(*bare, "localhost"), open_external);
}

}  // namespace
}  // namespace vt
