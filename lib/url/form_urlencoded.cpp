#include "url/form_urlencoded.hpp"

#include "url/percent_encode.hpp"
#include "url/utf8.hpp"

namespace vt::url {

namespace {

// "+" means a space; then percent-decode, then read the bytes as UTF-8 with replacement.
std::string decode_form_component(std::string_view bytes) {
  std::string plus_as_space(bytes);
  for (char& ch : plus_as_space) {
    if (ch == '+') ch = ' ';
  }
  std::string decoded;
  decoded.reserve(plus_as_space.size());
  append_percent_decoded(decoded, plus_as_space);
  if (is_valid_utf8(decoded)) return decoded;
  std::string replaced;
  append_utf8_replacing(replaced, decoded);
  return replaced;
}

void append_form_encoded(std::string& out, std::string_view text) {
  // The serializer takes scalar values: ill-formed UTF-8 is read as U+FFFD first.
  std::string replaced;
  if (!is_valid_utf8(text)) {
    append_utf8_replacing(replaced, text);
    text = replaced;
  }
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == ' ') {
      out.push_back('+');
    } else if (form_set.contains(b)) {
      append_percent_encoded_byte(out, b);
    } else {
      out.push_back(ch);
    }
  }
}

}  // namespace

FormPairs parse_form(std::string_view input) {
  FormPairs pairs;
  while (!input.empty()) {
    const size_t amp = input.find('&');
    const std::string_view piece = input.substr(0, amp);
    input.remove_prefix(amp == std::string_view::npos ? input.size() : amp + 1);
    if (piece.empty()) continue;
    const size_t eq = piece.find('=');
    const std::string_view name = piece.substr(0, eq);
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    pairs.emplace_back(decode_form_component(name), decode_form_component(value));
  }
  return pairs;
}

std::string serialize_form(const FormPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out.push_back('&');
    append_form_encoded(out, name);
    out.push_back('=');
    append_form_encoded(out, value);
  }
  return out;
}

std::optional<std::string> form_get(const FormPairs& pairs, std::string_view name) {
  for (const auto& [n, value] : pairs) {
    if (n == name) return value;
  }
  return std::nullopt;
}

}  // namespace vt::url
