// The languages text fields are spell-checked in: German and English, the operators' two
// languages, in the order the desktop's locale prefers them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt::shell {

// The dictionaries asked for (the package recommends both).
inline constexpr std::string_view german_dictionary = "de_DE";
inline constexpr std::string_view english_dictionary = "en_US";

// Both dictionaries, the one whose language `locale_names` (the desktop's locale names, most
// preferred first: "de_AT.UTF-8", "en_GB", "fr", "C", ...) names first ahead; German first
// when the names mention neither language.
[[nodiscard]] std::vector<std::string> spelling_languages(
    std::span<const std::string_view> locale_names);

}  // namespace vt::shell
