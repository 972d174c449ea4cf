/*
 * Builds the URL and User-Agent text for an update check by plain string substitution. The version
 * is percent-encoded once, then a fixed table of placeholders is applied in order, one full pass
 * over the text for each row.
 */
#include "update/endpoint.hpp"

#include <array>
#include <utility>

namespace vt::update {

namespace {

std::string encode_version(std::string_view version) {
  constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : version) {
    // Where char is signed, a non-ASCII byte would be negative, which would spoil both the range
    // test and the index into the hex digits.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte >= 0x7F || byte == '+') {
      out += '%';
      // The high four bits come first: "+" is 0x2B, so "1.0.0+5" becomes "1.0.0%2B5".
      out += hex[byte >> 4];
      out += hex[byte & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

// Non-overlapping, left to right; text put in is not searched again.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

}  // namespace

std::string fill_endpoint(std::string_view url_text, std::string_view current_version,
                          std::string_view target, std::string_view arch,
                          std::string_view bundle_type) {
  // The table below holds views into this string, so it must stay alive until the replacements are
  // done.
  const std::string version = encode_version(current_version);
  const std::array<std::pair<std::string_view, std::string_view>, 8> replacements{{
      {"%7B%7Bcurrent_version%7D%7D", version},
      {"%7B%7Btarget%7D%7D", target},
      {"%7B%7Barch%7D%7D", arch},
      {"%7B%7Bbundle_type%7D%7D", bundle_type},
      {"{{current_version}}", version},
      {"{{target}}", target},
      {"{{arch}}", arch},
      {"{{bundle_type}}", bundle_type},
  }};
  // Each pass works on the result of the one before, so the order of the rows matters when an
  // inserted value itself contains a later placeholder. Matching is exact, including the
  // upper-case hex digits.
  std::string text(url_text);
  for (const auto& [from, to] : replacements)
    replace_all(text, from, to);
  return text;
}

std::string user_agent(std::string_view product_token, std::string_view version) {
  return std::string(product_token) + "/" + std::string(version);
}

}  // namespace vt::update
