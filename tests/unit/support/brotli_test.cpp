/*
 * Checks brotli_decompress against streams that compress() makes with the library's own encoder:
 * intact ones must give back the text, damaged ones must fail as a whole.
 */
#include "support/brotli.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <vector>

namespace vt {
namespace {

std::vector<std::uint8_t> compress(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                                    text.size(), reinterpret_cast<const std::uint8_t*>(text.data()),
                                    &size, out.data()));
  // The encoder took size as the room available and changed it to the bytes written. Without this
  // cut the unused zeros would follow the stream, and trailing bytes are refused.
  out.resize(size);
  return out;
}

TEST(Brotli, RoundTripsSmallAndLargeInputs) {
  // The lines add up to more than 400,000 bytes that differ little, so the output is far larger
  // than the packed input.
  std::string large;
  for (int i = 0; i < 20000; ++i)
    large += "Zeile " + std::to_string(i) + " Änderungen\n";
  for (const std::string& text : {std::string(), std::string("<!doctype html>"), large}) {
    auto packed = compress(text);
    auto back = brotli_decompress(packed);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, text);
  }
}

TEST(Brotli, RefusesTruncatedCorruptOrPaddedStreams) {
  std::string text(5000, 'x');
  for (int i = 0; i < 5000; ++i)
    text[i] = static_cast<char>('a' + (i * 7) % 26);
  const auto packed = compress(text);

  auto truncated = packed;
  truncated.resize(packed.size() / 2);
  EXPECT_FALSE(brotli_decompress(truncated));

  auto trailing = packed;
  // The stream itself is complete here; one byte after its end is enough for a refusal.
  trailing.push_back(0);
  EXPECT_FALSE(brotli_decompress(trailing));

  EXPECT_FALSE(brotli_decompress(std::vector<std::uint8_t>{0xff, 0xff, 0xff, 0xff}));
}

}  // namespace
}  // namespace vt
