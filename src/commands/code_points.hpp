// Cutting page texts to a number of Unicode characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vt {

// The first `limit` code points of `text`. The result is always well-formed UTF-8: each
// maximal ill-formed subsequence of the input (Unicode's "substitution of maximal subparts")
// becomes one U+FFFD and counts as one character, so a cut never splits a sequence and
// nothing downstream receives bytes that are not UTF-8.
std::string cut_to_code_points(std::string_view text, std::size_t limit);

}  // namespace vt
