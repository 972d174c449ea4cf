#include "shell/linux/folder_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

namespace vt::shell {

namespace {

using Reason = FolderRefusal::Reason;

FolderRefusal unreadable(const std::string& path, int error) {
  return {Reason::unreadable, path + ": " + std::system_category().message(error)};
}

std::string joined(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  return path += name;
}

struct CloseFolder {
  void operator()(DIR* folder) const { ::closedir(folder); }
};
using OpenFolder = std::unique_ptr<DIR, CloseFolder>;

// Each folder is read through the descriptor of the folder it is in, and a look at an entry
// never follows a link: a folder swapped for a link while the walk runs is not entered either.
class Walk {
 public:
  Walk(const FolderLimits& limits, const std::function<bool()>& stopped)
      : limits_(limits), stopped_(stopped) {}

  // Walks the folder open as `fd` (taken over), found at `path`, `depth` folders below the
  // chosen one.
  std::optional<FolderRefusal> enter(int fd, const std::string& path, std::size_t depth) {
    OpenFolder folder(::fdopendir(fd));
    if (!folder) {
      const int error = errno;
      ::close(fd);
      return unreadable(path, error);
    }
    const int at = ::dirfd(folder.get());
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(folder.get());
      if (!entry) {
        if (const int error = errno; error != 0) return unreadable(path, error);
        return std::nullopt;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (stopped_ && stopped_()) return FolderRefusal{Reason::stopped, {}};
      if (++entries_ > limits_.max_entries) return FolderRefusal{Reason::too_many_entries, {}};
      struct stat info {};
      if (::fstatat(at, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        // Gone since it was listed, or in a folder that may be listed but not searched.
        if (error == ENOENT || error == EACCES) continue;
        return unreadable(joined(path, name), error);
      }
      if (S_ISREG(info.st_mode)) {
        const auto size = static_cast<std::uint64_t>(info.st_size);
        if (size > limits_.max_bytes - bytes_) return FolderRefusal{Reason::too_large, {}};
        bytes_ += size;
        files.push_back(joined(path, name));
      } else if (S_ISDIR(info.st_mode)) {
        if (depth + 1 > limits_.max_depth) return FolderRefusal{Reason::too_deep, {}};
        const int inner = ::openat(at, entry->d_name,
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (inner < 0) {
          const int error = errno;
          // Not the user's to read, gone, or no longer a folder (now a link): nothing to send.
          if (error == EACCES || error == ENOENT || error == ELOOP || error == ENOTDIR) continue;
          return unreadable(joined(path, name), error);
        }
        if (auto refused = enter(inner, joined(path, name), depth + 1)) return refused;
      }
      // Links, FIFOs, sockets and devices are not sent.
    }
  }

  std::vector<std::string> files;

 private:
  const FolderLimits& limits_;
  const std::function<bool()>& stopped_;
  std::size_t entries_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace

std::expected<std::vector<std::string>, FolderRefusal> walk_folder(
    const std::filesystem::path& folder, const FolderLimits& limits,
    const std::function<bool()>& stopped) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(unreadable(folder.string(), errno));
  Walk walk(limits, stopped);
  if (auto refused = walk.enter(fd, folder.string(), 0)) return std::unexpected(*refused);
  std::ranges::sort(walk.files);
  return std::move(walk.files);
}

}  // namespace vt::shell
