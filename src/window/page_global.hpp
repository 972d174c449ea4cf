// The script that gives every page of the main window its frozen desktop global.
#pragma once

#include <string>
#include <string_view>

namespace vt {

// "window.__VT_OPS_DESKTOP__ = Object.freeze({ version: …, platform: …, channel: … });"
// with each value written as a double-quoted JavaScript string literal.
std::string page_global_script(std::string_view version, std::string_view platform,
                               std::string_view channel);

// A double-quoted JavaScript string literal; quotes, backslashes and control characters
// (and the line separators JavaScript treats as line ends) are escaped.
std::string js_string_literal(std::string_view text);

}  // namespace vt
