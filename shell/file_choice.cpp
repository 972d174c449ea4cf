/*
 * Turns the text of an upload field's "accept" list into MIME types and file name endings, and an
 * ending into a shell pattern that ignores letter case. accepted_types trims and lower-cases each
 * piece before the checks decide which list takes it, if either does. extension_pattern copies
 * whatever is not a letter unchanged, so it relies on is_extension having kept wildcards out of
 * the endings. Letter case is changed for ASCII only, whatever the locale.
 */
#include "shell/file_choice.hpp"

namespace vt::shell {

namespace {

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back()))
    text.remove_suffix(1);
  return text;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// An HTTP token (RFC 9110), the form of a MIME type's type and subtype.
bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool is_mime_type(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view type = text.substr(0, slash);
  const std::string_view subtype = text.substr(slash + 1);
  if (type.find('*') != std::string_view::npos) return false;
  return is_token(type) &&
         (subtype == "*" || (is_token(subtype) && subtype.find('*') == std::string_view::npos));
}

// An ending that is plain text in a file name pattern: nothing the pattern would read as a
// wildcard, no folder separator, no space.
bool is_extension(std::string_view text) {
  if (text.size() < 2 || text.front() != '.') return false;
  for (char c : text) {
    // The cast matters where char is signed: the bytes of a letter such as "é" in UTF-8 would be
    // negative there and count as below 0x21.
    if (static_cast<unsigned char>(c) < 0x21 || c == 0x7f ||
        std::string_view("*?[]\\/").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string_view choice_title(FileChoice choice) {
  switch (choice) {
    case FileChoice::one_file:
      return "Datei hochladen";
    case FileChoice::files:
      return "Dateien hochladen";
    case FileChoice::folder:
      return "Ordner hochladen";
  }
  return "Datei hochladen";
}

AcceptedTypes accepted_types(std::string_view accept) {
  AcceptedTypes types;
  while (!accept.empty()) {
    const std::size_t comma = accept.find(',');
    // Without a further comma, npos as the length takes the whole rest, and accept is then emptied
    // to end the loop.
    const std::string token = lower(trimmed(accept.substr(0, comma)));
    accept = comma == std::string_view::npos ? std::string_view() : accept.substr(comma + 1);
    // A token that starts with a dot is an ending or nothing.
    if (token.starts_with('.')) {
      if (is_extension(token)) types.extensions.push_back(token);
    } else if (is_mime_type(token)) {
      types.mime_types.push_back(token);
    }
  }
  return types;
}

std::string extension_pattern(std::string_view extension) {
  std::string pattern = "*";
  for (char c : extension) {
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    const char lower_case = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    // Equal forms mean the character is no ASCII letter: ".7z" gives "*.7[zZ]".
    if (upper == lower_case) {
      pattern += c;
    } else {
      pattern += '[';
      pattern += lower_case;
      pattern += upper;
      pattern += ']';
    }
  }
  return pattern;
}

}  // namespace vt::shell
