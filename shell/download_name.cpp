#include "shell/download_name.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace vt::shell {

namespace {

struct CodePoint {
  char32_t value;
  std::string_view bytes;
};

// Decodes one UTF-8 sequence at the front of `text`; nullopt for an invalid one (overlong,
// surrogate, out of range or cut off), of which one byte is then skipped.
std::optional<CodePoint> next_code_point(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return CodePoint{lead, text.substr(0, 1)};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  return CodePoint{value, text.substr(0, length)};
}

// Characters that make a name lie about itself or break the line it is shown on.
bool is_dropped(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;  // C0, DEL, C1
  // Bidirectional marks, embeddings, overrides and isolates: "x\u202Egpj.exe" shows as
  // "xexe.jpg".
  if (c == 0x061C || c == 0x200E || c == 0x200F) return true;
  if (c >= 0x202A && c <= 0x202E) return true;
  if (c >= 0x2066 && c <= 0x2069) return true;
  return false;
}

bool is_space(char32_t c) {
  return c == U' ' || c == 0xA0 || c == 0x2000 || (c > 0x2000 && c <= 0x200B) || c == 0x3000 ||
         c == 0xFEFF;
}

// The code points of the name, each with its bytes; invalid sequences and dropped
// characters are left out.
std::vector<CodePoint> clean_code_points(std::string_view text) {
  std::vector<CodePoint> out;
  while (!text.empty()) {
    auto cp = next_code_point(text);
    if (!cp) {
      text.remove_prefix(1);
      continue;
    }
    text.remove_prefix(cp->bytes.size());
    if (!is_dropped(cp->value)) out.push_back(*cp);
  }
  return out;
}

std::size_t byte_size(const std::vector<CodePoint>& cps, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t i = from; i < to; ++i)
    n += cps[i].bytes.size();
  return n;
}

// The longest extension ("." and what follows) worth keeping when the name is cut.
constexpr std::size_t max_kept_extension_bytes = 16;

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  // The last segment: a server or a page names a file, never a folder to put it in.
  if (const auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
    suggested.remove_prefix(slash + 1);
  }
  std::vector<CodePoint> cps = clean_code_points(suggested);
  std::size_t begin = 0, end = cps.size();
  // A leading dot hides the file, a leading hyphen makes it an option to the next tool.
  while (begin < end &&
         (cps[begin].value == U'.' || cps[begin].value == U'-' || is_space(cps[begin].value))) {
    ++begin;
  }
  while (end > begin && (cps[end - 1].value == U'.' || is_space(cps[end - 1].value)))
    --end;
  if (begin == end) return "download";

  std::size_t stem_end = end;
  std::size_t extension_begin = end;
  for (std::size_t i = end; i-- > begin + 1;) {
    if (cps[i].value == U'.') {
      if (byte_size(cps, i, end) <= max_kept_extension_bytes) extension_begin = stem_end = i;
      break;
    }
  }
  const std::size_t extension_bytes = byte_size(cps, extension_begin, end);
  std::string name;
  for (std::size_t i = begin; i < stem_end; ++i) {
    if (name.size() + cps[i].bytes.size() + extension_bytes > max_download_name_bytes) break;
    name += cps[i].bytes;
  }
  // A cut can end on what the ends of the name may not be.
  while (extension_bytes == 0 && !name.empty() && (name.back() == '.' || name.back() == ' '))
    name.pop_back();
  for (std::size_t i = extension_begin; i < end; ++i)
    name += cps[i].bytes;
  return name.empty() ? "download" : name;
}

}  // namespace vt::shell
