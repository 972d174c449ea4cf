/*
 * Writes the script that defines the page's desktop global. page_global_script passes each value
 * through js_string_literal, so a quote or line break in it cannot end the literal early.
 */
#include "src/window/page_global.hpp"

#include <cstdio>

namespace vt {

std::string js_string_literal(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters
    // below.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          // Byte 0x1b becomes \x1b; two digits are always written because JavaScript's \x escape
          // needs exactly two.
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else if (c == 0xe2 && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xa8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
          // U+2028 and U+2029 end a line in older JavaScript and would break the literal.
          out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
          // Skips the last two of the three UTF-8 bytes; the loop's own step passes the first.
          i += 2;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string page_global_script(std::string_view version, std::string_view platform,
                               std::string_view channel) {
  return "window.__VT_OPS_DESKTOP__ = Object.freeze({ version: " + js_string_literal(version) +
         ", platform: " + js_string_literal(platform) + ", channel: " + js_string_literal(channel) +
         " });";
}

}  // namespace vt
