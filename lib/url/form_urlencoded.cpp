#include "url/form_urlencoded.hpp"

#include "url/percent_encode.hpp"
#include "url/utf8.hpp"

namespace vt::url {

namespace {

// URL Standard #concept-urlencoded-parser, steps 3.4 and 3.5 for one name or
// value: "+" means a space; then percent-decode, then UTF-8 decode without BOM, which replaces
// what is not UTF-8.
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

// URL Standard #string-percent-encode-after-encoding with UTF-8 and the
// application/x-www-form-urlencoded percent-encode set (so with spaceAsPlus, step 2).
void append_form_encoded(std::string& out, std::string_view text) {
  // The serializer takes scalar value strings (its step 3.1): ill-formed UTF-8 is read as
  // U+FFFD first.
  std::string replaced;
  if (!is_valid_utf8(text)) {
    append_utf8_replacing(replaced, text);
    text = replaced;
  }
  // 7.3, byte by byte.
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == ' ') {
      // 7.3.1.
      out.push_back('+');
    } else if (form_set.contains(b)) {
      // 7.3.5.
      append_percent_encoded_byte(out, b);
    } else {
      // 7.3.4.
      out.push_back(ch);
    }
  }
}

}  // namespace

// URL Standard #concept-urlencoded-parser
FormPairs parse_form(std::string_view input) {
  // 2.
  FormPairs pairs;
  // 1 and 3: split on "&" while going through the pieces.
  while (!input.empty()) {
    const size_t amp = input.find('&');
    const std::string_view piece = input.substr(0, amp);
    input.remove_prefix(amp == std::string_view::npos ? input.size() : amp + 1);
    // 3.1.
    if (piece.empty()) continue;
    // 3.2 and 3.3.
    const size_t eq = piece.find('=');
    const std::string_view name = piece.substr(0, eq);
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    // 3.4 to 3.6.
    pairs.emplace_back(decode_form_component(name), decode_form_component(value));
  }
  // 4.
  return pairs;
}

// URL Standard #concept-urlencoded-serializer (UTF-8 only: no step 1)
std::string serialize_form(const FormPairs& pairs) {
  // 2.
  std::string out;
  // 3.
  for (const auto& [name, value] : pairs) {
    // 3.4, then 3.2, 3.3 and 3.5 written straight into the output.
    if (!out.empty()) out.push_back('&');
    append_form_encoded(out, name);
    out.push_back('=');
    append_form_encoded(out, value);
  }
  // 4.
  return out;
}

// URL Standard #dom-urlsearchparams-get on a list of pairs.
std::optional<std::string> form_get(const FormPairs& pairs, std::string_view name) {
  for (const auto& [n, value] : pairs) {
    if (n == name) return value;
  }
  return std::nullopt;
}

}  // namespace vt::url
