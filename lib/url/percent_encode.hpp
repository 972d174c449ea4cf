// Percent-encode sets of the URL Standard and the byte-level encoder and decoder
// (URL Standard #percent-encoded-bytes). Private to lib/url.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vt::url {

// A set of bytes to percent-encode. Every byte above 0x7E is in every set, so encoding the
// UTF-8 bytes one by one gives the same result as encoding code points.
class EncodeSet {
 public:
  constexpr bool contains(unsigned char b) const { return table_[b]; }

  // URL Standard #c0-control-percent-encode-set: C0 controls and everything
  // above "~".
  static constexpr EncodeSet c0_control() {
    EncodeSet s;
    for (int b = 0; b < 256; ++b)
      s.table_[b] = b < 0x20 || b > 0x7E;
    return s;
  }
  constexpr EncodeSet with(std::string_view extra) const {
    EncodeSet s = *this;
    for (char ch : extra)
      s.table_[static_cast<unsigned char>(ch)] = true;
    return s;
  }

 private:
  std::array<bool, 256> table_{};
};

// Each set as the standard builds it from the one before.
inline constexpr EncodeSet c0_control_set = EncodeSet::c0_control();
// URL Standard #fragment-percent-encode-set
inline constexpr EncodeSet fragment_set = c0_control_set.with(" \"<>`");
// URL Standard #query-percent-encode-set
inline constexpr EncodeSet query_set = c0_control_set.with(" \"#<>");
// URL Standard #special-query-percent-encode-set
inline constexpr EncodeSet special_query_set = query_set.with("'");
// URL Standard #path-percent-encode-set
inline constexpr EncodeSet path_set = query_set.with("?^`{}");
// URL Standard #userinfo-percent-encode-set
inline constexpr EncodeSet userinfo_set = path_set.with("/:;=@[\\]|");
// URL Standard #component-percent-encode-set
inline constexpr EncodeSet component_set = userinfo_set.with("$%&+,");
// URL Standard #application-x-www-form-urlencoded-percent-encode-set
inline constexpr EncodeSet form_set = component_set.with("!'()~");

inline constexpr char upper_hex[] = "0123456789ABCDEF";

// URL Standard #percent-encode
inline void append_percent_encoded_byte(std::string& out, unsigned char b) {
  const char triplet[3] = {'%', upper_hex[b >> 4], upper_hex[b & 0xF]};
  out.append(triplet, 3);
}

// URL Standard #string-utf-8-percent-encode, the loop of
// URL Standard #string-percent-encode-after-encoding (step 7.3) on UTF-8 that
// is already encoded: appends `in`, percent-encoding the bytes in `set`. Runs of bytes that need
// no encoding are copied in one go, which is the common case. Departs: no space as "+" (7.3.1,
// the form serializer does that itself) and no other encoding (7.4).
inline void append_percent_encoded(std::string& out, std::string_view in, const EncodeSet& set) {
  size_t run = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (!set.contains(b)) continue;
    out.append(in.data() + run, i - run);
    append_percent_encoded_byte(out, b);
    run = i + 1;
  }
  out.append(in.data() + run, in.size() - run);
}

constexpr int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr bool is_hex_digit(unsigned char c) {
  return hex_value(c) >= 0;
}

// URL Standard #percent-decode: appends the percent-decoding of `in`; a "%" not
// followed by two hex digits stays as it is.
inline void append_percent_decoded(std::string& out, std::string_view in) {
  // 2.
  for (size_t i = 0; i < in.size(); ++i) {
    const auto b = static_cast<unsigned char>(in[i]);
    // 2.3.1 to 2.3.3.
    if (b == '%' && i + 2 < in.size()) {
      const int hi = hex_value(static_cast<unsigned char>(in[i + 1]));
      const int lo = hex_value(static_cast<unsigned char>(in[i + 2]));
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    // 2.1 and 2.2.
    out.push_back(static_cast<char>(b));
  }
}

}  // namespace vt::url
