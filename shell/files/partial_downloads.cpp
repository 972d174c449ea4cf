/*
 * Keeps a list on disk of the partial files being written, and at start deletes the files that
 * list still names. PartialDownloads rewrites the list through partial_downloads_text on each
 * change; remove_left_partials reads it back through parse_partial_downloads. The clean-up has to
 * run before the first add(): a new PartialDownloads starts with no entries and its first save
 * replaces the old list, while a clean-up run later would delete downloads still under way.
 */
#include "shell/files/partial_downloads.hpp"

#include <algorithm>
#include <system_error>

#include "files/atomic_file.hpp"
#include "shell/download_target.hpp"

namespace vt::shell {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view first_line = "vantiro-ops partial downloads 1";
constexpr char hex_digits[] = "0123456789ABCDEF";

// Written as "%XX": what would end or hide a line, and the escape's own sign.
bool is_escaped(unsigned char c) {
  return c == '%' || c < 0x20 || c == 0x7F;
}

// Lower-case digits are accepted too, although escaped() writes only upper-case ones. -1 marks a
// character that is no digit.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A line break (0x0A) becomes "%0A" and "%" becomes "%25", so a path always stays on one line and
// unescaped() gets the same bytes back.
std::string escaped(const std::string& path) {
  std::string out;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (!is_escaped(byte)) {
      out += c;
      continue;
    }
    out += '%';
    out += hex_digits[byte >> 4];
    out += hex_digits[byte & 0xF];
  }
  return out;
}

std::expected<std::string, std::string> unescaped(std::string_view line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte != '%') {
      if (is_escaped(byte)) return std::unexpected("a control character that is not escaped");
      out += line[i];
      continue;
    }
    // Both digits must lie within the line: for "%4" at its end, i + 2 equals the size, both
    // values become -1 and the line is refused.
    const int high = i + 2 < line.size() ? hex_value(line[i + 1]) : -1;
    const int low = i + 2 < line.size() ? hex_value(line[i + 2]) : -1;
    if (high < 0 || low < 0) return std::unexpected("\"%\" without two hexadecimal digits");
    out += static_cast<char>(high * 16 + low);
    // Skips the two digits; the loop's own step moves past the "%". For "%0A" the byte added above
    // is 0 * 16 + 10 = 10.
    i += 2;
  }
  return out;
}

std::string at_line(std::size_t number, std::string_view fault) {
  return "line " + std::to_string(number) + ": " + std::string(fault);
}

}  // namespace

std::string partial_downloads_text(const std::vector<fs::path>& partials) {
  std::string text(first_line);
  text += '\n';
  for (const fs::path& partial : partials) {
    text += escaped(partial.string());
    text += '\n';
  }
  return text;
}

std::expected<std::vector<fs::path>, std::string> parse_partial_downloads(std::string_view text) {
  std::vector<fs::path> partials;
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    // A last line without its line break may be half a path, so it is refused rather than used.
    if (end == std::string_view::npos) return std::unexpected(at_line(number, "cut off"));
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (number == 1) {
      if (line != first_line) {
        return std::unexpected(at_line(number, "not \"" + std::string(first_line) + "\""));
      }
      continue;
    }
    auto path = unescaped(line);
    if (!path) return std::unexpected(at_line(number, path.error()));
    // The checks below look at the decoded path, the one that would be deleted, so an escaped "/"
    // cannot hide a different file name from them.
    const fs::path partial(*path);
    if (!partial.is_absolute()) {
      return std::unexpected(at_line(number, "not an absolute path: " + std::string(line)));
    }
    if (!is_partial_download_name(partial.filename().string())) {
      return std::unexpected(at_line(number, "not a partial download: " + std::string(line)));
    }
    partials.push_back(partial);
  }
  // An empty text never enters the loop; without this it would pass as a list with no entries.
  if (number == 0) return std::unexpected(at_line(1, "missing"));
  return partials;
}

LeftPartials remove_left_partials(const fs::path& list_file,
                                  std::span<const std::string_view> engine_endings) {
  LeftPartials left;
  auto text = read_file(list_file);
  if (!text) {
    left.problems.push_back(text.error());
    return left;
  }
  // No list file: the last run left nothing listed, since save() deletes the file once the list is
  // empty.
  if (!*text) return left;
  auto partials = parse_partial_downloads(**text);
  if (!partials) {
    left.problems.push_back(list_file.string() + ": " + partials.error() +
                            "; no partial file removed");
  } else {
    std::vector<fs::path> candidates;
    for (const fs::path& listed : *partials) {
      candidates.push_back(listed);
      // The ending is appended to the file's own name, not joined as a path component. These names
      // are built from a checked one and are not checked again.
      for (std::string_view ending : engine_endings)
        candidates.push_back(listed.string() + std::string(ending));
    }
    for (const fs::path& partial : candidates) {
      std::error_code error;
      // Not followed: a link that took the partial file's place is not ours, nor is what it
      // leads to. The name was checked with the list.
      const fs::file_status status = fs::symlink_status(partial, error);
      // Tested before the error, because a missing file may set the error code as well, and that
      // is no problem to report.
      if (status.type() == fs::file_type::not_found) {
        continue;
      } else if (error) {
        left.problems.push_back("cannot look at " + partial.string() + ": " + error.message());
      } else if (status.type() != fs::file_type::regular) {
        left.problems.push_back("kept " + partial.string() + ": not a regular file");
      } else if (const bool removed = fs::remove(partial, error); error) {
        left.problems.push_back("cannot remove " + partial.string() + ": " + error.message());
      } else if (removed) {
        // False without an error means the file vanished after the look at its status; it is then
        // neither a removal nor a problem.
        left.removed.push_back(partial);
      }
    }
  }
  // Reached after a damaged list and after files that were kept, too, so those are reported at
  // this start and then forgotten. Only a list that could not be read stays. remove() gives false
  // without an error when the file is already gone.
  if (std::error_code error; !fs::remove(list_file, error) && error) {
    left.problems.push_back("cannot clear " + list_file.string() + ": " + error.message());
  }
  return left;
}

// The entry stays in memory even when the write fails, so the next successful save still includes
// it.
std::expected<void, std::string> PartialDownloads::add(const fs::path& partial) {
  partials_.push_back(partial);
  return save();
}

std::expected<void, std::string> PartialDownloads::remove(const fs::path& partial) {
  // Drops every entry that equals the path, so it must be spelled as it was for add(). A path that
  // is not listed changes nothing, but the list is still saved.
  std::erase(partials_, partial);
  return save();
}

std::expected<void, std::string> PartialDownloads::save() const {
  if (file_.empty()) return {};
  // With no entries left, the file is deleted instead of being written with its first line alone;
  // one that is already gone counts as success.
  if (!partials_.empty()) return write_file_atomically(file_, partial_downloads_text(partials_));
  std::error_code error;
  if (!fs::remove(file_, error) && error) {
    return std::unexpected("cannot clear " + file_.string() + ": " + error.message());
  }
  return {};
}

}  // namespace vt::shell
