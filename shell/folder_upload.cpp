/*
 * Builds the German message for a refused folder: the reason picks the first sentence, and the
 * numbers in it come from the limits passed in, formatted for reading.
 */
#include "shell/folder_upload.hpp"

namespace vt::shell {

namespace {

// "10.000": German digit grouping.
std::string grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // Working from the right leaves the positions still to come unmoved: 1234567 gets dots at 4,
  // then at 1, and reads 1.234.567.
  for (std::size_t i = digits.size(); i > 3; i -= 3)
    digits.insert(i - 3, ".");
  return digits;
}

// The largest binary unit the limit is a whole number of: "1 GiB", "512 MiB", "100 Bytes".
std::string size_text(std::uint64_t bytes) {
  static constexpr struct {
    std::uint64_t size;
    const char* name;
  } units[] = {{std::uint64_t{1} << 30, "GiB"}, {std::uint64_t{1} << 20, "MiB"}, {1024, "KiB"}};
  for (const auto& unit : units) {
    // Units run from large to small and the first even divisor wins: 1536 MiB is no whole number
    // of GiB, so it reads "1.536 MiB".
    if (bytes >= unit.size && bytes % unit.size == 0) {
      return grouped(bytes / unit.size) + " " + unit.name;
    }
  }
  return grouped(bytes) + (bytes == 1 ? " Byte" : " Bytes");
}

constexpr std::string_view nothing_sent = " Es wurde nichts hochgeladen.";
constexpr std::string_view smaller_please = " Bitte einen kleineren Ordner wählen.";

}  // namespace

std::string folder_refusal_text(const FolderRefusal& refusal, const FolderLimits& limits) {
  using Reason = FolderRefusal::Reason;
  std::string text;
  switch (refusal.reason) {
    case Reason::unreadable:
      text = "Der Ordner konnte nicht gelesen werden";
      if (!refusal.detail.empty()) text += " (" + refusal.detail + ")";
      text += ".";
      // Returns here because a smaller folder is no remedy for one that cannot be read.
      return text += nothing_sent;
    case Reason::too_many_entries:
      text = "Der Ordner enthält mehr als " + grouped(limits.max_entries) +
             " Dateien und Unterordner.";
      break;
    case Reason::too_large:
      text = "Die Dateien im Ordner sind zusammen größer als " + size_text(limits.max_bytes) + ".";
      break;
    case Reason::too_deep:
      text = "Der Ordner ist mehr als " + grouped(limits.max_depth) + " Ebenen tief verschachtelt.";
      break;
    case Reason::stopped:
      return "Die Auswahl wurde abgebrochen." + std::string(nothing_sent);
  }
  text += nothing_sent;
  return text += smaller_please;
}

}  // namespace vt::shell
