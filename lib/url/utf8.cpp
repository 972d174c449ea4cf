#include "url/utf8.hpp"

namespace vt::url {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Walks `bytes` with the Encoding Standard's UTF-8 decoder
// (Encoding Standard #utf-8-decoder; step numbers are its handler's).
// `on_valid(begin, end)` gets each well-formed sequence, `on_error()` each point where the
// decoder emits U+FFFD. Departs: no code point is computed, only where sequences begin and end.
template <typename Valid, typename Error>
void decode(std::string_view bytes, Valid on_valid, Error on_error) {
  int needed = 0;
  int seen = 0;
  unsigned lower = 0x80;
  unsigned upper = 0xBF;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // 3. A lead byte.
    if (needed == 0) {
      start = i;
      if (b < 0x80) {
        on_valid(i, i + 1);
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
      } else if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
        needed = 2;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
        needed = 3;
      } else {
        on_error();
      }
      continue;
    }
    // 4. The sequence broke off: report it and read this byte again as a new start.
    if (b < lower || b > upper) {
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      on_error();
      --i;
      continue;
    }
    // 5 to 8, then 9 to 11 at the sequence's last byte.
    lower = 0x80;
    upper = 0xBF;
    if (++seen == needed) {
      on_valid(start, i + 1);
      needed = seen = 0;
    }
  }
  // 1. End of input inside a sequence. (2, the end, is the loop's.)
  if (needed != 0) on_error();
}

}  // namespace

// Whether Encoding Standard #utf-8-decode-without-bom-or-fail would succeed.
bool is_valid_utf8(std::string_view bytes) {
  bool ok = true;
  decode(
      bytes, [](size_t, size_t) {}, [&] { ok = false; });
  return ok;
}

// Encoding Standard #utf-8-decode-without-bom, re-encoded as UTF-8.
void append_utf8_replacing(std::string& out, std::string_view bytes) {
  decode(
      bytes, [&](size_t begin, size_t end) { out.append(bytes.data() + begin, end - begin); },
      [&] { out.append(replacement); });
}

}  // namespace vt::url
