#include "update/endpoint.hpp"

#include <gtest/gtest.h>

namespace vt::update {
namespace {

TEST(FillEndpoint, ReplacesPlainAndPercentEncodedPlaceholders) {
  struct Case {
    std::string_view url, version, expected;
  };
  const Case cases[] = {
      {"https://u.example/{{target}}/{{arch}}/{{current_version}}?b={{bundle_type}}", "1.2.3",
       "https://u.example/linux/x86_64/1.2.3?b=deb"},
      // What a URL parser leaves of the braces in the configured endpoint.
      {"https://u.example/%7B%7Btarget%7D%7D-%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D"
       "?b=%7B%7Bbundle_type%7D%7D",
       "1.2.3", "https://u.example/linux-x86_64/1.2.3?b=deb"},
      {"https://u.example/{{arch}}{{arch}}/%7B%7Barch%7D%7D{{arch}}", "1.0.0",
       "https://u.example/x86_64x86_64/x86_64x86_64"},
      {"https://u.example/latest.json", "1.0.0", "https://u.example/latest.json"},
      {"https://u.example/{{current_version}}", "1.0.0-rc.1+b1",
       "https://u.example/1.0.0-rc.1%2Bb1"},
      // Controls, DEL and non-ASCII bytes are encoded; other ASCII is left as it is.
      {"{{current_version}}", "a\x01\x1f\x7f \xc3\xa9/?#%~", "a%01%1F%7F %C3%A9/?#%~"},
      // Lower-case escapes and partial placeholders are not placeholders.
      {"https://u.example/%7b%7btarget%7d%7d/{{target}/{target}}", "1.0.0",
       "https://u.example/%7b%7btarget%7d%7d/{{target}/{target}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(fill_endpoint(c.url, c.version, "linux", "x86_64", "deb"), c.expected);
  }
}

TEST(FillEndpoint, EncodedPlaceholdersGoFirstAndInsertedTextIsNotSearchedAgain) {
  // The target value itself looks like a placeholder: it is put in once and replaced only by
  // the later, plain-placeholder pass, as the fixed order says.
  EXPECT_EQ(fill_endpoint("%7B%7Btarget%7D%7D", "1.0.0", "{{arch}}", "x86_64", "deb"), "x86_64");
  EXPECT_EQ(fill_endpoint("{{target}}", "1.0.0", "%7B%7Barch%7D%7D", "x86_64", "deb"),
            "%7B%7Barch%7D%7D");
  EXPECT_EQ(fill_endpoint("{{arch}}", "1.0.0", "linux", "{{arch}}", "deb"), "{{arch}}");
}

TEST(UserAgent, IsProductTokenSlashVersion) {
  EXPECT_EQ(user_agent("vantiro-ops-updater", "0.1.0"), "vantiro-ops-updater/0.1.0");
}

}  // namespace
}  // namespace vt::update
