// Runs the web-platform-tests URL data against the parser, one test per data file. Each
// failing case is reported by its input; the data lives outside the repository.

#include <gtest/gtest.h>
#include <unicode/uversion.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "url/form_urlencoded.hpp"
#include "url/url.hpp"

namespace vt::url {
namespace {

using nlohmann::json;

const std::filesystem::path data_dir = std::filesystem::path(VTOPS_CONFORMANCE_DIR) / "wpt-url";

std::optional<json> load(const std::string& name) {
  std::ifstream file(data_dir / name);
  if (!file) return std::nullopt;
  return json::parse(file);
}

std::string absent(const std::string& name) {
  return (data_dir / name).string() + " is absent; conformance suite skipped";
}

// Control characters and backslashes made visible, so that failing inputs can be told apart.
std::string escape(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7F || b == '\\' || b == '"') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

void report_counts(const char* file, int passed, int total, int known = 0) {
  std::printf("%s: %d of %d cases pass", file, passed, total);
  if (known > 0) std::printf(", %d differ as known", known);
  std::printf("\n");
}

// toascii.json cases whose expected results follow the UTS #46 data of Unicode 15.1, which ICU
// ships from version 74 on. That revision dropped the IDNA2003 compatibility exceptions
// (U+04C0, U+2183 and U+2F868 were disallowed, U+1E9E mapped to "ss") and made more default
// ignorable code points ignored (U+180E, U+206B were disallowed). Older ICU gives the old
// answers; the test checks that exactly these cases differ, so that a newer ICU or a
// regression shows up.
constexpr bool icu_before_unicode_15_1 = U_ICU_VERSION_MAJOR_NUM < 74;
const std::set<std::string> toascii_known_differences = {
    "look\u180Eout.net",  // MONGOLIAN VOWEL SEPARATOR: now ignored
    "look\u206Bout.net",  // ACTIVATE SYMMETRIC SWAPPING: now ignored
    "\u04C0.com",         // CYRILLIC LETTER PALOCHKA: now mapped to U+04CF
    "\U0002F868.com",     // CJK COMPATIBILITY IDEOGRAPH-2F868: now mapped to U+36FC
    "\u2183.com",         // ROMAN NUMERAL REVERSED ONE HUNDRED: now mapped to U+2184
    "\u1E9E.com",         // LATIN CAPITAL LETTER SHARP S: now mapped to U+00DF, not "ss"
    "\u1E9E.foo.com",
};

TEST(UrlConformance, UrlTestData) {
  const auto data = load("urltestdata.json");
  if (!data) GTEST_SKIP() << absent("urltestdata.json");
  int total = 0;
  int passed = 0;
  for (const auto& test : *data) {
    if (!test.is_object()) continue;  // comments
    ++total;
    const std::string input = test.at("input");
    std::string problems;
    std::optional<std::expected<Url, ParseError>> base;
    if (test.at("base").is_string()) base = Url::parse(test.at("base").get<std::string>());
    std::expected<Url, ParseError> url = std::unexpected(ParseError::invalid_base);
    if (!base) {
      url = Url::parse(input);
    } else if (*base) {
      url = Url::parse(input, **base);
    }
    if (test.value("failure", false)) {
      if (url) problems = "parsed as " + escape(url->href());
    } else if (!url) {
      problems = "failed: " + std::string(to_string(url.error()));
    } else {
      const std::pair<const char*, std::string_view> fields[] = {
          {"href", url->href()},         {"protocol", url->protocol()},
          {"username", url->username()}, {"password", url->password()},
          {"host", url->host()},         {"hostname", url->hostname()},
          {"port", url->port()},         {"pathname", url->pathname()},
          {"search", url->search()},     {"hash", url->hash()},
      };
      for (const auto& [name, actual] : fields) {
        const std::string expected = test.at(name);
        if (actual != expected) {
          problems += std::string(name) + " " + escape(actual) + " != " + escape(expected) + "; ";
        }
      }
      if (test.contains("origin") && url->origin() != test.at("origin").get<std::string>()) {
        problems += "origin " + escape(url->origin()) + "; ";
      }
      if (test.contains("searchParams")) {
        const std::string params = serialize_form(parse_form(url->query()));
        if (params != test.at("searchParams").get<std::string>()) {
          problems += "searchParams " + escape(params) + "; ";
        }
      }
    }
    if (problems.empty()) {
      ++passed;
    } else {
      ADD_FAILURE() << "input " << escape(input) << " base "
                    << (test.at("base").is_string() ? escape(test.at("base").get<std::string>())
                                                    : "null")
                    << ": " << problems;
    }
  }
  report_counts("urltestdata.json", passed, total);
}

TEST(UrlConformance, ToAscii) {
  const auto data = load("toascii.json");
  if (!data) GTEST_SKIP() << absent("toascii.json");
  std::set<std::string> differing;
  int total = 0;
  int passed = 0;
  for (const auto& test : *data) {
    if (!test.is_object()) continue;
    ++total;
    const std::string input = test.at("input");
    const std::optional<std::string> expected =
        test.at("output").is_null() ? std::nullopt
                                    : std::optional(test.at("output").get<std::string>());
    std::string problems;
    if (const auto ascii = domain_to_ascii(input); ascii != expected) {
      problems += "domain_to_ascii gives " + (ascii ? escape(*ascii) : "failure") + "; ";
    }
    // The same through the URL parser, as a host of a special URL.
    const auto url = Url::parse("https://" + input + "/x");
    if (expected && (!url || url->hostname() != *expected || url->pathname() != "/x")) {
      problems += "URL gives " + (url ? escape(url->href()) : "failure") + "; ";
    } else if (!expected && url) {
      problems += "URL parses as " + escape(url->href()) + "; ";
    }
    if (problems.empty()) {
      ++passed;
      continue;
    }
    differing.insert(input);
    if (!icu_before_unicode_15_1 || !toascii_known_differences.contains(input)) {
      ADD_FAILURE() << "input " << escape(input) << ": " << problems;
    }
  }
  if (icu_before_unicode_15_1) {
    for (const auto& input : toascii_known_differences) {
      EXPECT_TRUE(differing.contains(input))
          << "known difference " << escape(input)
          << " now gives the expected result: remove it from the table";
    }
  }
  report_counts("toascii.json", passed, total, static_cast<int>(differing.size()));
}

TEST(UrlConformance, UrlencodedParserData) {
  const auto data = load("urlencoded-parser-data.json");
  if (!data) GTEST_SKIP() << absent("urlencoded-parser-data.json");
  int total = 0;
  int passed = 0;
  for (const auto& test : *data) {
    if (!test.is_object()) continue;
    ++total;
    const std::string input = test.at("input");
    FormPairs expected;
    for (const auto& pair : test.at("output"))
      expected.emplace_back(pair.at(0), pair.at(1));
    const FormPairs actual = parse_form(input);
    if (actual == expected) {
      ++passed;
      continue;
    }
    std::string got;
    for (const auto& [name, value] : actual)
      got.append("[").append(escape(name)).append(", ").append(escape(value)).append("] ");
    ADD_FAILURE() << "input " << escape(input) << " parses as " << got;
  }
  report_counts("urlencoded-parser-data.json", passed, total);
}

// Only the UTF-8 column applies: queries and fragments of URLs are always UTF-8 here.
TEST(UrlConformance, PercentEncoding) {
  const auto data = load("percent-encoding.json");
  if (!data) GTEST_SKIP() << absent("percent-encoding.json");
  for (const auto& test : *data) {
    if (!test.is_object()) continue;
    const std::string input = test.at("input");
    const std::string expected = test.at("output").at("utf-8");
    const auto url = Url::parse("https://doesnotmatter.invalid/?" + input + "#" + input);
    ASSERT_TRUE(url) << escape(input);
    EXPECT_EQ(url->search(), "?" + expected) << escape(input);
    EXPECT_EQ(url->hash(), "#" + expected) << escape(input);
  }
}

}  // namespace
}  // namespace vt::url
