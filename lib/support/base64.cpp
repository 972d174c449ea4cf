/*
 * Converts between bytes and Base64 text through libsodium, both directions sharing one variant
 * constant so that they agree.
 */
#include "support/base64.hpp"

#include <sodium.h>

namespace vt {

namespace {
constexpr int variant = sodium_base64_VARIANT_ORIGINAL;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), variant);
  out.pop_back();  // the terminating NUL sodium writes
  return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  // Four characters carry three bytes, and the extra 3 cover a partial group: "TQ==" gets 6 bytes
  // here, trimmed to 1 below.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  size_t len = 0;
  const char* end = nullptr;
  // With an end pointer given, libsodium can succeed after stopping at a foreign character, so end
  // must also have reached the end of the text.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        variant) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

}  // namespace vt
