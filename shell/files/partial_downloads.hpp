// The partial files of the downloads under way (".partial-downloads" in the program's
// configuration folder), so that the next start removes what a crash left behind: a hidden
// file the size of a download, in a folder the user does not look into for it.
//
// The file's text: the line "vantiro-ops partial downloads 1", then one line per partial file,
// its absolute path with "%", control characters and DEL written as "%XX" (a folder's name may
// hold a line break). Every line ends with a line break.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::shell {

// The file's name in the program's configuration folder.
inline constexpr std::string_view partial_downloads_file_name = ".partial-downloads";

[[nodiscard]] std::string partial_downloads_text(
    const std::vector<std::filesystem::path>& partials);

// The paths of a file's text. A damaged text gives none of them: an error naming the line and
// the fault (no or another first line, a line cut off, an escape that is none, a path that is
// not absolute or not a partial file's name).
[[nodiscard]] std::expected<std::vector<std::filesystem::path>, std::string>
parse_partial_downloads(std::string_view text);

// What the start-up clean-up did: the files it removed, and one line for each fault (the
// list damaged, a listed file kept because it is no longer ours or could not be removed).
struct LeftPartials {
  std::vector<std::filesystem::path> removed;
  std::vector<std::string> problems;
};

// At start: removes each partial file the list at `list_file` names that is still there and
// still looks like ours (a partial file's name, a regular file, not a link), then clears the
// list. Each listed name with one of `engine_endings` added is taken for it too: the web engine
// may write a destination under a name of its own until the file is whole. A damaged list
// removes nothing.
LeftPartials remove_left_partials(const std::filesystem::path& list_file,
                                  std::span<const std::string_view> engine_endings = {});

// The list while the program runs: each change is written at once (atomically), so the file
// names every partial file a crash could leave.
class PartialDownloads {
 public:
  // An empty path keeps no list.
  explicit PartialDownloads(std::filesystem::path list_file) : file_(std::move(list_file)) {}

  // Before the engine writes to `partial`.
  std::expected<void, std::string> add(const std::filesystem::path& partial);
  // Once `partial` has been settled or removed.
  std::expected<void, std::string> remove(const std::filesystem::path& partial);

 private:
  std::expected<void, std::string> save() const;

  std::filesystem::path file_;
  std::vector<std::filesystem::path> partials_;
};

}  // namespace vt::shell
