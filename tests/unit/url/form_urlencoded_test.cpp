// application/x-www-form-urlencoded parsing, serialising and lookup.

#include <gtest/gtest.h>

#include <string>

#include "url/form_urlencoded.hpp"

namespace vt::url {
namespace {

using namespace std::literals;

struct ParseCase {
  std::string_view input;
  FormPairs pairs;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << "input \"" << c.input << "\"";
}

class FormParse : public testing::TestWithParam<ParseCase> {};

TEST_P(FormParse, GivesPairs) {
  EXPECT_EQ(parse_form(GetParam().input), GetParam().pairs);
}

INSTANTIATE_TEST_SUITE_P(
    Form, FormParse,
    testing::Values(
        ParseCase{"", {}}, ParseCase{"&&", {}}, ParseCase{"a=1&&b", {{"a", "1"}, {"b", ""}}},
        ParseCase{"=x&a==b", {{"", "x"}, {"a", "=b"}}},
        // "+" is a space; "%2B" is a plus; a broken escape stays as it is
        ParseCase{"a+b=c+%2B+d", {{"a b", "c + d"}}}, ParseCase{"%zz=%4", {{"%zz", "%4"}}},
        // percent-decoded bytes that are not UTF-8 become U+FFFD, one per bad sequence
        ParseCase{"n=%FF%C3%A9%E2%82", {{"n", "\xEF\xBF\xBD\xC3\xA9\xEF\xBF\xBD"}}},
        ParseCase{"%C0%80=%ED%A0%80",
                  {{"\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}}},
        ParseCase{"%F0%9F%98%80=%F0%9F", {{"\xF0\x9F\x98\x80", "\xEF\xBF\xBD"}}},
        // raw bytes are read the same way, and a byte-order mark is kept
        ParseCase{"\xFF=\xEF\xBB\xBFx", {{"\xEF\xBF\xBD", "\xEF\xBB\xBFx"}}},
        ParseCase{"a=\x00"sv, {{"a", "\x00"s}}}));

struct SerializeCase {
  FormPairs pairs;
  std::string_view output;
};

class FormSerialize : public testing::TestWithParam<SerializeCase> {};

TEST_P(FormSerialize, EncodesAllButAlphanumericsAndFour) {
  EXPECT_EQ(serialize_form(GetParam().pairs), GetParam().output);
  // What is serialised parses back to the same pairs.
  EXPECT_EQ(parse_form(serialize_form(GetParam().pairs)), GetParam().pairs);
}

INSTANTIATE_TEST_SUITE_P(
    Form, FormSerialize,
    testing::Values(SerializeCase{{}, ""}, SerializeCase{{{"", ""}}, "="},
                    SerializeCase{{{"", ""}, {"", ""}}, "=&="},
                    SerializeCase{{{"aZ09*-._", "x"}}, "aZ09*-._=x"},
                    SerializeCase{{{"a b", "1+1"}}, "a+b=1%2B1"},
                    SerializeCase{{{"!'()~", "&=%#"}}, "%21%27%28%29%7E=%26%3D%25%23"},
                    SerializeCase{{{"/:;?@[]", "$,|^`{}\\\""}},
                                  "%2F%3A%3B%3F%40%5B%5D=%24%2C%7C%5E%60%7B%7D%5C%22"},
                    SerializeCase{{{"\xC3\xA9", "\x01\x7F"}}, "%C3%A9=%01%7F"}));

TEST(FormSerialize, ReadsIllFormedUtf8AsReplacementCharacter) {
  EXPECT_EQ(serialize_form({{"a\xFF", "b"}}), "a%EF%BF%BD=b");
}

TEST(FormGet, ReturnsTheFirstPairsValue) {
  const FormPairs pairs = parse_form("a=1&b=&a=2");
  EXPECT_EQ(form_get(pairs, "a"), "1");
  EXPECT_EQ(form_get(pairs, "b"), "");
  EXPECT_EQ(form_get(pairs, "c"), std::nullopt);
  EXPECT_EQ(form_get(pairs, "A"), std::nullopt);
}

}  // namespace
}  // namespace vt::url
