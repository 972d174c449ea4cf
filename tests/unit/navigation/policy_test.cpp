#include "src/navigation/policy.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "shell/context/app_config.hpp"

namespace vt {

std::ostream& operator<<(std::ostream& out, NavigationDecision d) {
  switch (d) {
    case NavigationDecision::Allow:
      return out << "Allow";
    case NavigationDecision::OpenExternal:
      return out << "OpenExternal";
    case NavigationDecision::Deny:
      return out << "Deny";
  }
  return out << "?";
}

namespace {

using enum NavigationDecision;

constexpr std::string_view default_host = "www.vantiro.example";
constexpr std::string_view bare_domain = "vantiro.example";

struct Case {
  std::string_view url;
  NavigationDecision expected;
};

NavigationDecision classify(std::string_view text, std::string_view service_host) {
  auto url = url::Url::parse(text);
  EXPECT_TRUE(url) << text;
  if (!url) return Deny;
  return classify_navigation(*url, service_host, default_host, bare_domain);
}

TEST(NavigationPolicy, OnTheDefaultServiceHost) {
  const Case cases[] = {
      // The operator area and its language prefix.
      {"https://www.vantiro.example/operator", Allow},
      {"https://www.vantiro.example/operator/", Allow},
      {"https://www.vantiro.example/operator/shifts/12", Allow},
      {"https://www.vantiro.example/operatorx", OpenExternal},
      {"https://www.vantiro.example/en/operator", Allow},
      {"https://www.vantiro.example/en/operator/shifts", Allow},
      {"https://www.vantiro.example/en", OpenExternal},
      {"https://www.vantiro.example/en/", OpenExternal},
      {"https://www.vantiro.example/enx/operator", OpenExternal},
      {"https://www.vantiro.example/en/en/operator", OpenExternal},
      {"https://www.vantiro.example/", OpenExternal},
      {"https://www.vantiro.example", OpenExternal},
      {"https://www.vantiro.example/pricing", OpenExternal},
      // Sign-in: the browser-side flows leave, the rest stays.
      {"https://www.vantiro.example/auth/desktop", OpenExternal},
      {"https://www.vantiro.example/auth/desktop/start?state=1", OpenExternal},
      {"https://www.vantiro.example/auth/desktopx", OpenExternal},
      {"https://www.vantiro.example/en/auth/desktop", Allow},
      {"https://www.vantiro.example/auth/callback", Allow},
      {"https://www.vantiro.example/auth", OpenExternal},
      {"https://www.vantiro.example/api/auth/idp/google", OpenExternal},
      {"https://www.vantiro.example/api/auth/idp", Allow},
      {"https://www.vantiro.example/api/auth/session", Allow},
      {"https://www.vantiro.example/api/", Allow},
      {"https://www.vantiro.example/api", OpenExternal},
      {"https://www.vantiro.example/_next/static/app.js", Allow},
      {"https://www.vantiro.example/_next", OpenExternal},
      // The remaining in-app entries and their boundaries.
      {"https://www.vantiro.example/login", Allow},
      {"https://www.vantiro.example/login/x", Allow},
      {"https://www.vantiro.example/loginx", OpenExternal},
      {"https://www.vantiro.example/en/login", Allow},
      {"https://www.vantiro.example/__/auth/handler", Allow},
      {"https://www.vantiro.example/__/auth", OpenExternal},
      {"https://www.vantiro.example/reset-password", Allow},
      {"https://www.vantiro.example/reset-passwords", OpenExternal},
      {"https://www.vantiro.example/forgot-password/x", Allow},
      {"https://www.vantiro.example/profile/security", Allow},
      {"https://www.vantiro.example/profile/security/keys", Allow},
      {"https://www.vantiro.example/profile", OpenExternal},
      {"https://www.vantiro.example/Operator", OpenExternal},
      // Query and fragment are not part of the path.
      {"https://www.vantiro.example/operator?next=/pricing#top", Allow},
      {"https://www.vantiro.example/pricing?to=/operator", OpenExternal},
      {"https://www.vantiro.example/?x#/operator", OpenExternal},
      // The bare domain counts as the default service host; nothing else does.
      {"https://vantiro.example/login", Allow},
      {"https://vantiro.example/pricing", OpenExternal},
      {"https://www.vantiro.example:8443/operator", Allow},
      {"https://other.example/operator", OpenExternal},
      {"https://app.vantiro.example/operator", OpenExternal},
      {"https://www.vantiro.example.evil.example/operator", OpenExternal},
      {"https://[::1]/operator", OpenExternal},
      // The local asset host over https, whatever the path.
      {"https://app.localhost/", Allow},
      {"https://app.localhost/anything?x", Allow},
      // Plain http opens outside unless it is this machine, which is not the service here.
      {"http://app.localhost/", OpenExternal},
      {"http://www.vantiro.example/operator", OpenExternal},
      {"http://localhost/operator", OpenExternal},
      {"http://127.0.0.1:8080/operator", OpenExternal},
      // Schemes decided by themselves.
      {"mailto:ops@vantiro.example", OpenExternal},
      {"tel:+15550100", OpenExternal},
      {"sms:+15550100", OpenExternal},
      {"about:blank", Allow},
      {"data:text/html,hi", Allow},
      {"blob:https://www.vantiro.example/1b4e28ba", Allow},
      {"asset://localhost/x", Allow},
      {"vantiro-ops-app://app.localhost/index.html", Allow},
      {"vantiro-ops-app://elsewhere/", Allow},
      {"file:///etc/passwd", Deny},
      {"ftp://www.vantiro.example/operator", Deny},
      {"javascript:alert(1)", Deny},
      {"vantiro-ops://open?x", Deny},
      {"wss://www.vantiro.example/api/live", Deny},
  };
  for (const auto& c : cases)
    EXPECT_EQ(classify(c.url, default_host), c.expected) << c.url;
}

TEST(NavigationPolicy, OnALocalServiceHost) {
  const Case cases[] = {
      {"http://localhost:1234/operator", Allow},
      {"https://localhost/operator", Allow},
      {"http://localhost/pricing", OpenExternal},
      {"http://localhost/auth/desktop", OpenExternal},
      {"http://127.0.0.1:1234/operator", OpenExternal},
      {"https://www.vantiro.example/operator", OpenExternal},
      {"https://vantiro.example/login", OpenExternal},
      {"https://app.localhost/x", Allow},
  };
  for (const auto& c : cases)
    EXPECT_EQ(classify(c.url, "localhost"), c.expected) << c.url;
}

TEST(NavigationPolicy, OneHostOverloadTakesTheBareDomainFromTheBuildVariant) {
  const BuildVariant& variant = app_config().variant;
  auto bare = url::Url::parse("https://" + std::string(variant.bare_service_domain) + "/login");
  ASSERT_TRUE(bare);
  EXPECT_EQ(classify_navigation(*bare, variant.default_service_host), Allow);
  EXPECT_EQ(classify_navigation(*bare, "localhost"), OpenExternal);
}

}  // namespace
}  // namespace vt
