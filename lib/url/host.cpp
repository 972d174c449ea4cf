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

constexpr bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

constexpr bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Parts above this are out of range whatever their position, so the value stops growing
// there instead of overflowing on long digit strings.
constexpr std::uint64_t saturated = std::uint64_t{1} << 33;

std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char ch : input) {
    const int digit = hex_value(static_cast<unsigned char>(ch));
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value >= saturated ? saturated : value * radix + digit;
  }
  return value;
}

// The domain parser with beStrict false: ASCII input is only lowercased, other input goes
// through UTS #46 ToASCII. Appends to `out`; false on failure.
bool append_domain(std::string_view domain, std::string& out) {
  const size_t start = out.size();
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
    // Ill-formed UTF-8 would decode to U+FFFD, which ToASCII always rejects.
    if (!is_valid_utf8(domain)) return false;
    const auto ascii = unicode_to_ascii(domain);
    if (!ascii) return false;
    for (char ch : *ascii) {
      if (is_forbidden_domain_code_point(static_cast<unsigned char>(ch))) return false;
    }
    out.append(*ascii);
  }
  return out.size() != start;  // an empty domain is no host
}

std::expected<void, ParseError> parse_opaque_host(std::string_view input, std::string& out) {
  for (char ch : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(ch))) {
      return std::unexpected(ParseError::invalid_host);
    }
  }
  append_percent_encoded(out, input, c0_control_set);
  return {};
}

bool ends_in_a_number(std::string_view input) {
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  const size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  if (last.empty()) return false;
  const bool all_digits =
      std::ranges::all_of(last, [](char ch) { return is_digit(static_cast<unsigned char>(ch)); });
  return all_digits || parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  std::array<std::uint64_t, 4> numbers{};
  size_t count = 0;
  if (input.size() > 1 && input.back() == '.') input.remove_suffix(1);
  while (true) {
    const size_t dot = input.find('.');
    const std::string_view part = input.substr(0, dot);
    if (count == numbers.size()) return std::nullopt;  // more than four parts
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    input.remove_prefix(dot + 1);
  }
  for (size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const std::uint64_t last = numbers[count - 1];
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  std::uint64_t address = last;
  for (size_t i = 0; i + 1 < count; ++i)
    address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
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

  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    compress = ++piece_index;
  }
  while (at(pointer) != -1) {
    if (piece_index == 8) return std::nullopt;
    if (at(pointer) == ':') {
      if (compress != -1) return std::nullopt;
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && hex_at(pointer) >= 0) {
      value = value * 0x10 + static_cast<unsigned>(hex_at(pointer));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0) return std::nullopt;
      pointer -= static_cast<size_t>(length);
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(pointer) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        if (!digit_at(pointer)) return std::nullopt;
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
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      if (at(pointer) == -1) return std::nullopt;
    } else if (at(pointer) != -1) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress != -1) {
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

// Octet by octet into the string itself: a shared buffer with dots written past to_chars'
// result is beyond what the compiler can bound (GCC's -Wstringop-overflow at -O3).
void append_ipv4(std::string& out, std::uint32_t address) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    char octet[3];  // 0 to 255
    char* end = std::to_chars(octet, octet + sizeof octet, (address >> shift) & 0xFF).ptr;
    out.append(octet, end);
    if (shift != 0) out.push_back('.');
  }
}

void append_ipv6(std::string& out, const Ipv6Address& address) {
  // The first longest run of two or more zero pieces is written as "::" (RFC 5952).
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
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      out.append(i == 0 ? "::" : ":");
      ignore0 = true;
      continue;
    }
    char buf[4];
    const auto end = std::to_chars(buf, buf + sizeof buf, address[i], 16).ptr;
    out.append(buf, end);
    if (i != 7) out.push_back(':');
  }
}

}  // namespace

std::expected<void, ParseError> parse_host(std::string_view input, bool is_opaque,
                                           std::string& out) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::unexpected(ParseError::invalid_host);
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected(ParseError::invalid_host);
    out.push_back('[');
    append_ipv6(out, *address);
    out.push_back(']');
    return {};
  }
  if (is_opaque) return parse_opaque_host(input, out);
  if (input.empty()) return std::unexpected(ParseError::invalid_host);

  std::string decoded;
  std::string_view domain = input;
  if (input.find('%') != std::string_view::npos) {
    append_percent_decoded(decoded, input);
    domain = decoded;
  }
  const size_t start = out.size();
  if (!append_domain(domain, out)) return std::unexpected(ParseError::invalid_host);
  const std::string_view ascii(out.data() + start, out.size() - start);
  if (ends_in_a_number(ascii)) {
    const auto address = parse_ipv4(ascii);
    out.resize(start);
    if (!address) return std::unexpected(ParseError::invalid_host);
    append_ipv4(out, *address);
  }
  return {};
}

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::string out;
  if (!append_domain(domain, out)) return std::nullopt;
  return out;
}

}  // namespace vt::url
