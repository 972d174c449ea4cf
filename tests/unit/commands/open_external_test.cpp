/*
 * Checks which addresses the command hands to the system opener and in what form. Each address is
 * sent as command arguments to a fake opener that records what it receives, so a case compares
 * both the answer and the recorded address. Refused addresses are answered with an error code and
 * must not reach the opener, and none of them may navigate the main window.
 */
#include "tests/unit/commands/command_test_support.hpp"

namespace vt {
namespace {

using OpenExternal = CommandTest;

TEST_F(OpenExternal, OpensHttpsMailtoAndTelOnlyInTheirParsedForm) {
  // Text that does not parse as an absolute URL gives invalid_url; a parsed URL with another
  // scheme gives scheme_not_allowed. So "tel" without a colon falls in the first group and
  // "httpss:" in the second. The opener receives the normalized text, and the mailto case loses
  // its Attachment field whatever its letter case while the subject stays.
  const struct {
    std::string_view url;
    std::string_view error;   // empty: answered null
    std::string_view opened;  // empty: nothing opened
  } cases[] = {
      {"https://example.com/a?b#c", "", "https://example.com/a?b#c"},
      {"HTTPS://WWW.Example.COM/Path", "", "https://www.example.com/Path"},
      {"  https://example.com/a b  ", "", "https://example.com/a%20b"},
      {"https://www.vantiro.example/operator", "", "https://www.vantiro.example/operator"},
      {"mailto:ops@vantiro.example", "", "mailto:ops@vantiro.example"},
      {"MAILTO:ops@vantiro.example?subject=Hi", "", "mailto:ops@vantiro.example?subject=Hi"},
      {"mailto:ops@vantiro.example?Attachment=/etc/passwd&subject=Hi", "",
       "mailto:ops@vantiro.example?subject=Hi"},
      {"tel:+4930123456", "", "tel:+4930123456"},
      {"http://example.com/", "scheme_not_allowed", ""},
      {"javascript:alert(1)", "scheme_not_allowed", ""},
      {"file:///etc/passwd", "scheme_not_allowed", ""},
      {"data:text/html,x", "scheme_not_allowed", ""},
      {"vantiro-ops://open?path=/operator", "scheme_not_allowed", ""},
      {"httpss://example.com/", "scheme_not_allowed", ""},
      {"tel", "invalid_url", ""},
      {"/operator", "invalid_url", ""},
      {"operator/flights", "invalid_url", ""},
      {"", "invalid_url", ""},
      {"https://exa mple.com/", "invalid_url", ""},
  };
  for (const auto& c : cases) {
    // The opener's list would otherwise still hold the address of an earlier case and spoil the
    // check that a refused one opened nothing.
    desktop.opener.opened.clear();
    auto answer = call("desktop_open_external", Json{{"url", c.url}}.dump());
    if (c.error.empty()) {
      ASSERT_TRUE(answer) << c.url << ": " << answer.error();
      EXPECT_TRUE(answer->is_null()) << c.url;
      EXPECT_EQ(desktop.opener.opened, std::vector<std::string>{std::string(c.opened)}) << c.url;
    } else {
      ASSERT_FALSE(answer) << c.url;
      EXPECT_EQ(answer.error(), c.error) << c.url;
      EXPECT_TRUE(desktop.opener.opened.empty()) << c.url;
    }
  }
  EXPECT_TRUE(main_window.navigations.empty());
}

// The opener was called, as its list shows, but its failure is swallowed and the caller gets the
// same null as on success.
TEST_F(OpenExternal, AnOpenerFailureIsNotReported) {
  desktop.opener.fail = true;
  auto answer = call("desktop_open_external", R"({"url": "tel:110"})");
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->is_null());
  EXPECT_EQ(desktop.opener.opened, std::vector<std::string>{"tel:110"});
}

}  // namespace
}  // namespace vt
