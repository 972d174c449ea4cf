#include "shell/download_name.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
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

struct Range {
  char32_t first, last;
};

constexpr bool in_ranges(char32_t c, std::span<const Range> ranges) {
  return std::ranges::any_of(ranges, [c](Range r) { return c >= r.first && c <= r.last; });
}

// Unicode's White_Space (PropList.txt, Unicode 15.0) above ASCII. The C0 and C1 members (tab,
// line ends, NEL) are controls and dropped instead.
constexpr Range white_space[] = {
    {0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200A}, {0x2028, 0x2029},
    {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

// Unicode's Default_Ignorable_Code_Point (DerivedCoreProperties.txt, Unicode 15.0): shown as
// nothing at all, so a run of them can stand between a name and the ending it hides. The
// bidirectional marks, embeddings, overrides and isolates are among them ("x\u202Egpj.exe"
// shows as "xexe.jpg").
constexpr Range default_ignorable[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

// Characters that are neither but are drawn as empty space by design, the usual fillers of
// "blank" names: braille pattern blank, the interlinear annotation controls (their text may be
// hidden), the Egyptian hieroglyph blanks, the Khitan filler and the musical null notehead.
constexpr Range blank_fillers[] = {
    {0x2800, 0x2800}, {0xFFF9, 0xFFFB}, {0x13441, 0x13442}, {0x16FE4, 0x16FE4}, {0x1D159, 0x1D159},
};

enum class Sort { kept, dropped, space };

Sort sort_of(char32_t c) {
  if (c == U' ') return Sort::space;
  // C0, DEL, C1: they break the line the name is shown on.
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return Sort::dropped;
  if (c < 0x7F) return Sort::kept;
  if (in_ranges(c, white_space)) return Sort::space;
  if (in_ranges(c, default_ignorable) || in_ranges(c, blank_fillers)) return Sort::dropped;
  return Sort::kept;
}

// The code points of the name, each with its bytes: invalid sequences and characters that
// show nothing are left out, and every run of white space is one ASCII space, so that no
// stretch of blanks can push the real ending out of sight.
std::vector<CodePoint> clean_code_points(std::string_view text) {
  std::vector<CodePoint> out;
  while (!text.empty()) {
    auto cp = next_code_point(text);
    if (!cp) {
      text.remove_prefix(1);
      continue;
    }
    text.remove_prefix(cp->bytes.size());
    switch (sort_of(cp->value)) {
      case Sort::kept:
        out.push_back(*cp);
        break;
      case Sort::space:
        if (out.empty() || out.back().value != U' ') out.push_back({U' ', " "});
        break;
      case Sort::dropped:
        break;
    }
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
  const auto is = [&](std::size_t i, char32_t c) { return cps[i].value == c; };
  std::size_t begin = 0, end = cps.size();
  // A leading dot hides the file, a leading hyphen makes it an option to the next tool.
  while (begin < end && (is(begin, U'.') || is(begin, U'-') || is(begin, U' ')))
    ++begin;
  while (end > begin && (is(end - 1, U'.') || is(end - 1, U' ')))
    --end;
  if (begin == end) return "download";

  std::optional<std::size_t> last_dot;
  for (std::size_t i = end; i-- > begin + 1;) {
    if (is(i, U'.')) {
      last_dot = i;
      break;
    }
  }
  // "Rechnung.pdf .jar" reads as a PDF with a note after it: the ending joins the name.
  if (last_dot && is(*last_dot - 1, U' ')) {
    cps.erase(cps.begin() + static_cast<std::ptrdiff_t>(*last_dot - 1));
    --*last_dot, --end;
  }

  std::size_t stem_end = end;
  std::size_t extension_begin = end;
  if (last_dot && byte_size(cps, *last_dot, end) <= max_kept_extension_bytes) {
    extension_begin = stem_end = *last_dot;
  }
  const std::size_t extension_bytes = byte_size(cps, extension_begin, end);
  std::string name;
  for (std::size_t i = begin; i < stem_end; ++i) {
    if (name.size() + cps[i].bytes.size() + extension_bytes > max_download_name_bytes) break;
    name += cps[i].bytes;
  }
  // A cut can end on what the ends of the name may not be, or on a space before the ending.
  while (!name.empty() && (name.back() == ' ' || (extension_bytes == 0 && name.back() == '.')))
    name.pop_back();
  for (std::size_t i = extension_begin; i < end; ++i)
    name += cps[i].bytes;
  return name.empty() ? "download" : name;
}

}  // namespace vt::shell
