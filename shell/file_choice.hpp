// What the file chooser of a page's upload field offers: one file, several or a folder, and
// the files the field's "accept" list names. The engine passes on only the MIME types of that
// list; its file name endings (".csv") are read here from the field itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vt::shell {

enum class FileChoice {
  one_file,
  files,   // "multiple"
  folder,  // "webkitdirectory": every file in the chosen folder
};

// The chooser's title and buttons.
[[nodiscard]] std::string_view choice_title(FileChoice choice);
inline constexpr std::string_view choose_label = "Hochladen";
inline constexpr std::string_view cancel_label = "Abbrechen";
// The chooser's filters: the field's list first, then every file, since "accept" is only a
// hint to the user (browsers let them pick any file all the same).
inline constexpr std::string_view accepted_filter_name = "Passende Dateien";
inline constexpr std::string_view all_files_filter_name = "Alle Dateien";

// An "accept" list, as HTML defines it: comma-separated MIME types ("image/png"), wildcards
// ("image/*") and file name endings (".csv"), in lower case. Tokens of no such form are
// dropped, as are endings that would be wildcards themselves.
struct AcceptedTypes {
  std::vector<std::string> mime_types;  // with the wildcards
  std::vector<std::string> extensions;  // with their dot

  [[nodiscard]] bool empty() const { return mime_types.empty() && extensions.empty(); }
  friend bool operator==(const AcceptedTypes&, const AcceptedTypes&) = default;
};
[[nodiscard]] AcceptedTypes accepted_types(std::string_view accept);

// A file name pattern (shell wildcards) for names ending in `extension` in any letter case:
// ".csv" -> "*.[cC][sS][vV]".
[[nodiscard]] std::string extension_pattern(std::string_view extension);

}  // namespace vt::shell
