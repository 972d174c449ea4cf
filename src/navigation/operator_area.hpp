// The service's operator area: the one rule for which paths belong to it, used by the links,
// the navigation policy and the grants.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

inline constexpr std::string_view operator_path = "/operator";

// The language prefixes the operator area also lives under ("" for none).
inline constexpr std::array<std::string_view, 2> operator_prefixes{"", "/en"};

// True for the operator page and its subtree ("/operator", "/operator/…", "/operator?…"),
// each under any of the prefixes.
[[nodiscard]] bool is_operator_path(std::string_view path);

// The same rule as URL-pattern paths, prefix by prefix: "/operator", "/operator?*",
// "/operator/*", then the same under "/en".
[[nodiscard]] std::vector<std::string> operator_path_patterns();

}  // namespace vt
