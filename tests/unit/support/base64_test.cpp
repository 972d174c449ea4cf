/*
 * Checks base64 in both directions: known inputs are encoded, compared and decoded back to the
 * same bytes, and text that is not strict base64 must be refused.
 */
#include "support/base64.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vt {
namespace {

TEST(Base64, EncodesWithStandardAlphabetAndPadding) {
  struct Case {
    std::string_view in, out;
  };
  // RFC 4648 test vectors, plus bytes that need "+" and "/".
  const Case cases[] = {{"", ""},
                        {"f", "Zg=="},
                        {"fo", "Zm8="},
                        {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="},
                        {"fooba", "Zm9vYmE="},
                        {"foobar", "Zm9vYmFy"},
                        {"\xfb\xff\xbf", "+/+/"}};
  for (const auto& c : cases) {
    EXPECT_EQ(base64_encode(c.in), c.out) << c.in;
    auto back = base64_decode(c.out);
    ASSERT_TRUE(back) << c.out;
    EXPECT_EQ(std::string(back->begin(), back->end()), c.in);
  }
}

TEST(Base64, ThirtyTwoBytesMakeFortyFourCharacters) {
  // 32 bytes are ten groups of three and two left over: 10 * 4 + 4 = 44 characters. Two bytes need
  // one "=", so index 43 is padding and index 42 still carries data.
  std::vector<std::uint8_t> key(32, 0xA5);
  const std::string text = base64_encode(key);
  EXPECT_EQ(text.size(), 44u);
  EXPECT_EQ(text.back(), '=');
  EXPECT_NE(text[42], '=');
}

TEST(Base64, DecodingRefusesWhatIsNotStrictBase64) {
  // "Zg" and "Zg=" lack padding that a lenient decoder would forgive. "Z===" holds one character,
  // so 6 bits, too few for a byte.
  for (std::string_view bad :
       {"Zg", "Zg=", "Zm9v\n", " Zm9v", "Zm9-", "Zm9_", "Zg==Zg==", "Z==="}) {
    EXPECT_FALSE(base64_decode(bad)) << bad;
  }
}

}  // namespace
}  // namespace vt
