#include "shell/spelling_languages.hpp"

namespace vt::shell {

namespace {

// The language part of a locale name: "de" of "de_AT.UTF-8@euro", in lower case.
std::string language_of(std::string_view name) {
  std::string language(name.substr(0, name.find_first_of("_.@")));
  for (char& c : language)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return language;
}

}  // namespace

std::vector<std::string> spelling_languages(std::span<const std::string_view> locale_names) {
  for (std::string_view name : locale_names) {
    const std::string language = language_of(name);
    if (language == "en") return {std::string(english_dictionary), std::string(german_dictionary)};
    if (language == "de") break;
  }
  return {std::string(german_dictionary), std::string(english_dictionary)};
}

}  // namespace vt::shell
