// Window and webview labels named in a grant: glob patterns.
#pragma once

#include <string_view>

namespace vt::shell {

// "*" matches any run of characters and "?" exactly one; every other character stands for
// itself, so a plain label such as "main" matches only "main".
bool label_matches(std::string_view pattern, std::string_view label);

}  // namespace vt::shell
