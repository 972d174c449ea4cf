/*
 * Reads version texts of the form major.minor.patch with optional pre-release and build parts,
 * writes them back and puts them in order. Parsing cuts the text into dot-separated pieces, checks
 * each one and stops at the first bad piece with an error text that names it. The identifier lists
 * stay as text, so comparing decides afresh whether each identifier is a number. The ordering
 * counts build identifiers too, as the last tie-breaker.
 */
#include "semver/semver.hpp"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <utility>

namespace vt::semver {
namespace {

// g++ 12 has no <format>, so error texts are joined by hand.
std::string join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const auto part : parts)
    out += part;
  return out;
}

// The cast to unsigned char comes first because a plain char may be negative, and the shift would
// then give an index outside the digits. Byte 0xC3 gives "0xC3".
std::string hex_byte(char c) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  const auto b = static_cast<unsigned char>(c);
  return {'0', 'x', digits[b >> 4], digits[b & 0xF]};
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// Empty text is not a number here, although all_of alone would answer true for it.
bool all_digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, is_digit);
}

// Gives at least one part and keeps empty ones: "" gives one empty part, "1..2" gives "1", "" and
// "2". Callers rely on this to reject stray dots. The parts point into the caller's text.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto dot = s.find('.');
    parts.push_back(s.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    s.remove_prefix(dot + 1);
  }
}

std::expected<std::uint64_t, std::string> parse_number(std::string_view s, std::string_view what) {
  if (s.empty()) return std::unexpected(join({what, " version is empty"}));
  if (!all_digits(s)) {
    return std::unexpected(join({what, " version \"", s, "\" is not a number"}));
  }
  if (s.size() > 1 && s.front() == '0') {
    return std::unexpected(join({what, " version \"", s, "\" has a leading zero"}));
  }
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // With digits already checked, what fails here is overflow: 18446744073709551615 is the largest
  // value that passes.
  if (ec != std::errc{} || end != s.data() + s.size()) {
    return std::unexpected(join({what, " version \"", s, "\" does not fit in 64 bits"}));
  }
  return value;
}

// Numeric pre-release identifiers must not have leading zeros; build identifiers may.
std::expected<std::vector<std::string>, std::string> parse_identifiers(std::string_view s,
                                                                       std::string_view what,
                                                                       bool numbers_strict) {
  std::vector<std::string> out;
  for (const auto id : split_dots(s)) {
    if (id.empty()) return std::unexpected(join({"empty ", what, " identifier"}));
    if (const auto bad = std::ranges::find_if_not(id, is_identifier_char); bad != id.end()) {
      return std::unexpected(join(
          {"invalid character (byte ", hex_byte(*bad), ") in ", what, " identifier \"", id, "\""}));
    }
    if (numbers_strict && id.size() > 1 && id.front() == '0' && all_digits(id)) {
      return std::unexpected(
          join({"numeric ", what, " identifier \"", id, "\" has a leading zero"}));
    }
    out.emplace_back(id);
  }
  return out;
}

// Numeric identifiers rank below alphanumeric ones, and the latter compare byte by byte, so "Beta"
// comes before "alpha". For "9" and "10" the length decides: 1 digit against 2, so "9" is less.
std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
  const bool a_num = all_digits(a);
  const bool b_num = all_digits(b);
  if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
  if (!a_num) return a.compare(b) <=> 0;
  // Compared as text so that numbers of any length work: without leading zeros the longer
  // one is larger, and equal lengths compare digit by digit.
  const auto a_trim = a.substr(std::min(a.find_first_not_of('0'), a.size()));
  // An identifier of zeros only finds no other character; the clamp to its size then leaves an
  // empty text instead of making substr throw.
  const auto b_trim = b.substr(std::min(b.find_first_not_of('0'), b.size()));
  if (const auto c = a_trim.size() <=> b_trim.size(); c != 0) return c;
  if (const auto c = a_trim.compare(b_trim) <=> 0; c != 0) return c;
  // Only build identifiers can get here with different texts, such as "7" before "007", since
  // parsing refuses leading zeros in numeric pre-release ones.
  return a.size() <=> b.size();  // same number: fewer leading zeros first
}

// When one list is the start of the other, the shorter comes first: "alpha" before "alpha.1".
std::strong_ordering compare_lists(const std::vector<std::string>& a,
                                   const std::vector<std::string>& b) {
  return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end(),
                                                compare_identifiers);
}

// An empty list adds nothing, not even the lead character.
void append_joined(std::string& out, char lead, const std::vector<std::string>& ids) {
  for (std::size_t i = 0; i < ids.size(); ++i) {
    out += i == 0 ? lead : '.';
    out += ids[i];
  }
}

}  // namespace

// "1.2.3-rc-1+x-y" splits into build "x-y", pre-release "rc-1" and core "1.2.3". A "+" or "-" with
// nothing after it fails as an empty identifier.
std::expected<Version, std::string> parse(std::string_view text) {
  Version v;
  std::string_view rest = text;

  // "+" cannot occur before the build part, while "-" can occur inside identifiers, so
  // split off the build first and then the pre-release at the first "-".
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    auto build = parse_identifiers(rest.substr(plus + 1), "build", false);
    if (!build) return std::unexpected(std::move(build.error()));
    v.build = std::move(*build);
    rest = rest.substr(0, plus);
  }
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    auto pre = parse_identifiers(rest.substr(dash + 1), "pre-release", true);
    if (!pre) return std::unexpected(std::move(pre.error()));
    v.pre = std::move(*pre);
    rest = rest.substr(0, dash);
  }

  const auto core = split_dots(rest);
  if (core.size() != 3) {
    return std::unexpected(join({"\"", rest, "\" is not of the form major.minor.patch"}));
  }
  // Same order as the names below, which share the index.
  std::uint64_t* const fields[] = {&v.major, &v.minor, &v.patch};
  constexpr std::string_view names[] = {"major", "minor", "patch"};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto n = parse_number(core[i], names[i]);
    if (!n) return std::unexpected(n.error());
    *fields[i] = *n;
  }
  return v;
}

std::string to_string(const Version& v) {
  auto out =
      std::to_string(v.major) + '.' + std::to_string(v.minor) + '.' + std::to_string(v.patch);
  append_joined(out, '-', v.pre);
  append_joined(out, '+', v.build);
  return out;
}

std::strong_ordering compare(const Version& a, const Version& b) {
  if (const auto c = a.major <=> b.major; c != 0) return c;
  if (const auto c = a.minor <=> b.minor; c != 0) return c;
  if (const auto c = a.patch <=> b.patch; c != 0) return c;
  // A pre-release ranks below the release it leads up to.
  if (a.pre.empty() != b.pre.empty()) {
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (const auto c = compare_lists(a.pre, b.pre); c != 0) return c;
  // An empty list sorts first, so 1.0.0 comes before 1.0.0+1.
  return compare_lists(a.build, b.build);
}

// Drops every leading "v", not just one: "vv1.2.3" gives "1.2.3", and a text of only "v"s gives an
// empty string.
std::string strip_v(std::string_view text) {
  return std::string(text.substr(std::min(text.find_first_not_of('v'), text.size())));
}

}  // namespace vt::semver
