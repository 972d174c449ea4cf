/*
 * Pins the exact text of the script that page_global_script builds and the escaping
 * js_string_literal applies, so even a changed space or quote fails.
 */
#include "src/window/page_global.hpp"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(PageGlobal, IsBuiltFromTheFourFixedPieces) {
  EXPECT_EQ(page_global_script("0.1.0", "linux", "download"),
            "window.__VT_OPS_DESKTOP__ = Object.freeze({ version: \"0.1.0\", platform: "
            "\"linux\", channel: \"download\" });");
  EXPECT_EQ(page_global_script("1.2.3-rc.1+b.7", "windows", "download"),
            "window.__VT_OPS_DESKTOP__ = Object.freeze({ version: \"1.2.3-rc.1+b.7\", "
            "platform: \"windows\", channel: \"download\" });");
}

TEST(PageGlobal, ValuesCannotBreakOutOfTheirLiterals) {
  // Inputs hold real control bytes and UTF-8 separators, while the raw-string outputs hold escape
  // text: a newline byte must come out as a backslash and n. Non-ASCII letters pass unchanged.
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"a\"b", R"("a\"b")"},
      {"a\\b", R"("a\\b")"},
      {"a\nb\r\t", R"("a\nb\r\t")"},
      {std::string_view("\x01\x1f\x7f", 3), R"("\x01\x1f\x7f")"},
      {"\xe2\x80\xa8|\xe2\x80\xa9", R"("\u2028|\u2029")"},
      {"Änderung", "\"Änderung\""},
      {"</script>", "\"</script>\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(js_string_literal(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vt
