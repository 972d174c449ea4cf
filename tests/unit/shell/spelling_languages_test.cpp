/*
 * Checks that spelling_languages returns both German and English, and that the locale names decide
 * just their order. The first name in the list whose language is de or en comes first; with
 * neither, German leads.
 */
#include "shell/spelling_languages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vt::shell {
namespace {

TEST(SpellingLanguages, GermanAndEnglishInTheOrderOfTheLocaleGermanFirstOtherwise) {
  const std::vector<std::string> german_first = {"de_DE", "en_US"};
  const std::vector<std::string> english_first = {"en_US", "de_DE"};
  const struct {
    const char* name;
    std::vector<std::string_view> locale_names;  // as GLib lists them for the locale
    // A reference to one of the two vectors above, which therefore have to outlive the table.
    const std::vector<std::string>& expected;
  } cases[] = {
      {"de_AT.UTF-8", {"de_AT.UTF-8", "de_AT", "de.UTF-8", "de", "C"}, german_first},
      {"de_CH with a modifier", {"de_CH.UTF-8@euro", "de_CH@euro", "de", "C"}, german_first},
      {"en_GB.UTF-8", {"en_GB.UTF-8", "en_GB", "en.UTF-8", "en", "C"}, english_first},
      {"en_US", {"en_US", "en", "C"}, english_first},
      {"fr_FR", {"fr_FR", "fr", "C"}, german_first},
      {"C", {"C"}, german_first},
      {"C.UTF-8", {"C.UTF-8", "C"}, german_first},
      {"nothing", {}, german_first},
      {"LANGUAGE=fr:en:de", {"fr", "en", "de", "C"}, english_first},
      {"LANGUAGE=nl:de_DE:en", {"nl", "de_DE", "en", "C"}, german_first},
      {"a language named like a prefix", {"deu", "english", "en_IE", "C"}, english_first},
      {"upper case", {"EN_us", "C"}, english_first},
  };
  // The language part must match as a whole but in either case: deu and english are passed over
  // until en_IE decides, while EN_us counts as English.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(spelling_languages(c.locale_names), c.expected);
  }
}

}  // namespace
}  // namespace vt::shell
