// A folder chosen for an upload field ("webkitdirectory"): how much of it the window walks
// before it hands over none of it, and what the user is told then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vt::shell {

struct FolderLimits {
  std::size_t max_entries = 0;  // files, folders and what is skipped, all counted
  std::uint64_t max_bytes = 0;  // the sizes of the files handed over, together
  std::size_t max_depth = 0;    // folders within the chosen one, one inside the other
};

// An upload form takes a project's folder, not a home folder or a disk. These hold any folder
// a person means to send to the service and are walked in well under a second; a home folder
// runs into them at once instead of being walked for minutes and handed to the page as
// tens of thousands of paths, every file of which the page could then read and send. The
// depth bounds the folders held open at once while the walk is inside them.
inline constexpr FolderLimits upload_folder_limits{
    .max_entries = 10'000, .max_bytes = std::uint64_t{1} << 30, .max_depth = 64};

// Why a folder's files were not handed over.
struct FolderRefusal {
  enum class Reason {
    unreadable,  // the chosen folder, or a folder in it, could not be read
    too_many_entries,
    too_large,
    too_deep,
    stopped,  // the window went away meanwhile; nobody is told
  };
  Reason reason = Reason::unreadable;
  std::string detail;  // unreadable: the path and the system's reason
};

// The title of the message, and its text: what went wrong, with the limit, and that nothing
// was uploaded.
inline constexpr std::string_view folder_refusal_title = "Ordner nicht hochgeladen";
[[nodiscard]] std::string folder_refusal_text(const FolderRefusal& refusal,
                                              const FolderLimits& limits);

}  // namespace vt::shell
