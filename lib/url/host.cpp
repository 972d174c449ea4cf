#include "url/host.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

#include "url/idna.hpp"
#include "url/percent_encode.hpp"
#include "url/utf8.hpp"

namespace vt::url {

namespace {

using Ipv6Address = std::array<std::uint16_t, 8>;

// URL Standard #forbidden-host-code-point
constexpr bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// URL Standard #forbidden-domain-code-point
constexpr bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

constexpr bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Parts above this are out of range whatever their position, so the value stops growing
// there instead of overflowing on long digit strings.
constexpr std::uint64_t saturated = std::uint64_t{1} << 33;

// URL Standard #ipv4-number-parser
// Departs: the number alone, not the (number, validationError) tuple, as validation errors are
// not recorded; and the value saturates (see above).
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  // 1.
  if (input.empty()) return std::nullopt;
  // 3.
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    // 4.
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    // 5.
    input.remove_prefix(1);
    radix = 8;
  }
  // 6 ("0x" alone is 0) falls out of the loop below not running; 7 and 8.
  std::uint64_t value = 0;
  for (char ch : input) {
    const int digit = hex_value(static_cast<unsigned char>(ch));
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value >= saturated ? saturated : value * radix + digit;
  }
  return value;
}

// URL Standard #concept-domain-to-ascii (the domain parser) with beStrict false:
// ASCII input is only lowercased, other input goes through UTS #46 ToASCII. Appends to `out`;
// false on failure. Departs: steps 1 and 2 (the strict run, for a validation error only) and 3
// (beStrict) are left out.
bool append_domain(std::string_view domain, std::string& out) {
  const size_t start = out.size();
  // 5. An ASCII domain, lowercased; 8 checked on the way.
  if (is_ascii(domain)) {
    for (char ch : domain) {
      const auto c = static_cast<unsigned char>(ch);
      if (is_forbidden_domain_code_point(c)) {
        out.resize(start);
        return false;
      }
      out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    }
  } else {
    // 6.1 and 6.2: URL Standard #domain-parser-toascii with beStrict false.
    // Ill-formed UTF-8 would decode to U+FFFD, which ToASCII always rejects.
    if (!is_valid_utf8(domain)) return false;
    const auto ascii = unicode_to_ascii(domain);
    if (!ascii) return false;
    // 8.
    for (char ch : *ascii) {
      if (is_forbidden_domain_code_point(static_cast<unsigned char>(ch))) return false;
    }
    out.append(*ascii);
  }
  return out.size() != start;  // 7. An empty domain is no host.
}

// URL Standard #concept-opaque-host-parser
std::expected<void, ParseError> parse_opaque_host(std::string_view input, std::string& out) {
  // 1. (2 and 3 only record validation errors.)
  for (char ch : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(ch))) {
      return std::unexpected(ParseError::invalid_host);
    }
  }
  // 4. UTF-8 percent-encode with the C0 control set.
  append_percent_encoded(out, input, c0_control_set);
  return {};
}

// URL Standard #ends-in-a-number-checker
bool ends_in_a_number(std::string_view input) {
  // 2 and 3. Only the last part matters, and a trailing dot leaves an empty one to drop.
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  // 4.
  const size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  if (last.empty()) return false;
  // 5.
  const bool all_digits =
      std::ranges::all_of(last, [](char ch) { return is_digit(static_cast<unsigned char>(ch)); });
  // 6 and 7.
  return all_digits || parse_ipv4_number(last).has_value();
}

// URL Standard #concept-ipv4-parser
std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  std::array<std::uint64_t, 4> numbers{};
  size_t count = 0;
  // 1 and 2. Parts split on "."; an empty last part goes unless it is the only one.
  if (input.size() > 1 && input.back() == '.') input.remove_suffix(1);
  // 5 and 6, splitting as they go.
  while (true) {
    const size_t dot = input.find('.');
    const std::string_view part = input.substr(0, dot);
    if (count == numbers.size()) return std::nullopt;  // 4. More than four parts.
    // 6.1 and 6.2 (6.3 only records a validation error).
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    // 6.4.
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    input.remove_prefix(dot + 1);
  }
  // 8. (3 and 7 only record validation errors.)
  for (size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // 9.
  const std::uint64_t last = numbers[count - 1];
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  // 10 to 14.
  std::uint64_t address = last;
  for (size_t i = 0; i + 1 < count; ++i)
    address += numbers[i] << (8 * (3 - i));
  // 15.
  return static_cast<std::uint32_t>(address);
}

// URL Standard #concept-ipv6-parser
// Departs: compress is -1 for the standard's null; validation errors that are not failures
// (6.8, a piece's leading zero) are not recorded.
std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  // 1 to 4.
  Ipv6Address address{};
  int piece_index = 0;
  int compress = -1;
  size_t pointer = 0;
  const size_t n = input.size();
  auto at = [&](size_t i) -> int { return i < n ? static_cast<unsigned char>(input[i]) : -1; };
  auto digit_at = [&](size_t i) { return i < n && is_digit(static_cast<unsigned char>(input[i])); };
  auto hex_at = [&](size_t i) {
    return i < n ? hex_value(static_cast<unsigned char>(input[i])) : -1;
  };

  // 5.
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    compress = ++piece_index;
  }
  // 6.
  while (at(pointer) != -1) {
    // 6.1.
    if (piece_index == 8) return std::nullopt;
    // 6.2.
    if (at(pointer) == ':') {
      if (compress != -1) return std::nullopt;
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    // 6.3 and 6.4.
    unsigned value = 0;
    int length = 0;
    while (length < 4 && hex_at(pointer) >= 0) {
      value = value * 0x10 + static_cast<unsigned>(hex_at(pointer));
      ++pointer;
      ++length;
    }
    // 6.5. An IPv4 address in the last two pieces.
    if (at(pointer) == '.') {
      // 6.5.1 to 6.5.4.
      if (length == 0) return std::nullopt;
      pointer -= static_cast<size_t>(length);
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      // 6.5.5.
      while (at(pointer) != -1) {
        int ipv4_piece = -1;  // 6.5.5.1; -1 for null
        // 6.5.5.2.
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        // 6.5.5.3.
        if (!digit_at(pointer)) return std::nullopt;
        // 6.5.5.4.
        while (digit_at(pointer)) {
          const int number = at(pointer) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;  // leading zero
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        // 6.5.5.5 to 6.5.5.7.
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      // 6.5.6 and 6.5.7.
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(pointer) == ':') {
      // 6.6.
      ++pointer;
      if (at(pointer) == -1) return std::nullopt;
    } else if (at(pointer) != -1) {
      // 6.7.
      return std::nullopt;
    }
    // 6.9 and 6.10.
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  // 7.
  if (compress != -1) {
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    // 8.
    return std::nullopt;
  }
  // 9.
  return address;
}

// URL Standard #concept-ipv4-serializer
// Departs: the octets are written from the highest, appending, where the standard prepends
// from the lowest (steps 3.1 to 3.3); the text is the same. Octet by octet into the string
// itself: a shared buffer with dots written past to_chars' result is beyond what the compiler
// can bound (GCC's -Wstringop-overflow at -O3).
void append_ipv4(std::string& out, std::uint32_t address) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    char octet[3];  // 0 to 255
    char* end = std::to_chars(octet, octet + sizeof octet, (address >> shift) & 0xFF).ptr;
    out.append(octet, end);
    if (shift != 0) out.push_back('.');
  }
}

// URL Standard #concept-ipv6-serializer
void append_ipv6(std::string& out, const Ipv6Address& address) {
  // 2. URL Standard #find-the-ipv6-address-compressed-piece-index: the first
  // longest run of two or more zero pieces is written as "::" (RFC 5952). Departs: runs are
  // measured whole instead of piece by piece; -1 stands for null.
  int compress = -1;
  int longest = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0)
      ++j;
    if (j - i > longest) {
      longest = j - i;
      compress = i;
    }
    i = j;
  }
  // 3 and 4.
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    // 4.1 and 4.2.
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    // 4.3.
    if (compress == i) {
      out.append(i == 0 ? "::" : ":");
      ignore0 = true;
      continue;
    }
    // 4.4 and 4.5.
    char buf[4];
    const auto end = std::to_chars(buf, buf + sizeof buf, address[i], 16).ptr;
    out.append(buf, end);
    if (i != 7) out.push_back(':');
  }
}

}  // namespace

// URL Standard #concept-host-parser, with the host serializer
// (URL Standard #concept-host-serializer) folded in: the host is appended to
// `out` in its serialised form.
std::expected<void, ParseError> parse_host(std::string_view input, bool is_opaque,
                                           std::string& out) {
  // 1. An IPv6 address (serializer step 2).
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::unexpected(ParseError::invalid_host);
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected(ParseError::invalid_host);
    out.push_back('[');
    append_ipv6(out, *address);
    out.push_back(']');
    return {};
  }
  // 2.
  if (is_opaque) return parse_opaque_host(input, out);
  // 3, which the callers make sure of; a failure rather than an assertion all the same.
  if (input.empty()) return std::unexpected(ParseError::invalid_host);

  // 5. Percent-decode (4 only records a validation error); the UTF-8 decoding is the domain
  // parser's here (append_domain).
  std::string decoded;
  std::string_view domain = input;
  if (input.find('%') != std::string_view::npos) {
    append_percent_decoded(decoded, input);
    domain = decoded;
  }
  // 6 and 7.
  const size_t start = out.size();
  if (!append_domain(domain, out)) return std::unexpected(ParseError::invalid_host);
  const std::string_view ascii(out.data() + start, out.size() - start);
  // 8. An IPv4 address (serializer step 1) in place of the domain.
  if (ends_in_a_number(ascii)) {
    const auto address = parse_ipv4(ascii);
    out.resize(start);
    if (!address) return std::unexpected(ParseError::invalid_host);
    append_ipv4(out, *address);
  }
  // 9.
  return {};
}

// URL Standard #concept-domain-to-ascii with beStrict false.
std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::string out;
  if (!append_domain(domain, out)) return std::nullopt;
  return out;
}

}  // namespace vt::url
