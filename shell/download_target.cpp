#include "shell/download_target.hpp"

#include <algorithm>
#include <cstdio>

#include "shell/download_name.hpp"

namespace vt::shell {

namespace {

constexpr std::string_view partial_prefix = ".vtops-download-";
constexpr std::string_view partial_suffix = ".part";
constexpr std::size_t partial_digits = 16;

// The longest ending still taken for an extension, as safe_download_name keeps it.
constexpr std::size_t max_extension_bytes = 16;

// ".tar" in any letter case.
bool is_tar(std::string_view ending) {
  constexpr std::string_view tar = ".tar";
  return std::ranges::equal(ending, tar, [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

// Where the extension of `name` begins; name.size() when it has none. A leading dot hides a
// file and begins no extension, and a dot at the end ends nothing.
std::size_t extension_start(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size() ||
      name.size() - dot > max_extension_bytes) {
    return name.size();
  }
  // "daten.tar.gz" is a compressed archive: its endings stay together.
  const std::size_t inner = name.rfind('.', dot - 1);
  if (inner != std::string_view::npos && inner != 0 && is_tar(name.substr(inner, dot - inner)) &&
      name.size() - inner <= max_extension_bytes) {
    return inner;
  }
  return dot;
}

// The longest start of `text` of at most `bytes` that does not end inside a UTF-8 sequence.
std::string_view cut(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return text.substr(0, end);
}

}  // namespace

std::string numbered_download_name(std::string_view name, unsigned number) {
  if (number == 0) return std::string(name);
  const std::size_t split = extension_start(name);
  const std::string_view extension = name.substr(split);
  const std::string mark = " (" + std::to_string(number) + ")";
  // The extension is short and the mark at most 13 bytes: there is room for a stem.
  const std::size_t room = max_download_name_bytes - extension.size() - mark.size();
  std::string numbered(cut(name.substr(0, split), room));
  numbered += mark;
  numbered += extension;
  return numbered;
}

std::string download_saved_text(std::string_view chosen, std::string_view saved) {
  if (chosen == saved) return std::string(saved);
  std::string text = "Gespeichert als „";
  text += saved;
  text += "“, da „";
  text += chosen;
  text += "“ inzwischen vergeben war.";
  return text;
}

std::string partial_download_name(std::uint64_t random) {
  char digits[partial_digits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random));
  std::string name(partial_prefix);
  name += digits;
  name += partial_suffix;
  return name;
}

bool is_partial_download_name(std::string_view name) {
  if (name.size() != partial_prefix.size() + partial_digits + partial_suffix.size() ||
      !name.starts_with(partial_prefix) || !name.ends_with(partial_suffix)) {
    return false;
  }
  for (char c : name.substr(partial_prefix.size(), partial_digits)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace vt::shell
