#include "shell/gtk/gio_proxy.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include "tests/unit/ci_skip.hpp"

namespace vt::shell::gtk {
namespace {

// The resolver that follows the proxy environment variables, so that the desktop's answer is
// the test's to choose. GIO reads the choice once per process, at its first use.
TEST(DesktopProxy, PassesTheResolversAnswerOn) {
  ::setenv("GIO_USE_PROXY_RESOLVER", "libproxy", 1);
  GProxyResolver* resolver = g_proxy_resolver_get_default();
  if (std::string(G_OBJECT_TYPE_NAME(resolver)) != "GLibproxyResolver") {
    VT_SKIP_UNLESS_CI("GIO's libproxy module is not installed");
  }
  struct Case {
    std::optional<std::string> environment;
    std::string answer;
  };
  const Case cases[] = {
      {"http://127.0.0.1:9", "http://127.0.0.1:9"},
      {"socks5://proxy.test:1080", "socks5://proxy.test:1080"},
      {std::nullopt, "direct://"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    if (c.environment) {
      ::setenv("https_proxy", c.environment->c_str(), 1);
    } else {
      ::unsetenv("https_proxy");
    }
    EXPECT_EQ(desktop_proxy_for("https://updates.example/latest.json"), c.answer);
  }
  ::unsetenv("https_proxy");
}

}  // namespace
}  // namespace vt::shell::gtk
