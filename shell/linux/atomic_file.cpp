#include "files/atomic_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace vt {
namespace {

namespace fs = std::filesystem;

std::string system_error_text(int error) {
  return std::system_category().message(error);
}

std::string failure(std::string_view what, const fs::path& path, int error) {
  return std::string(what) + " " + path.string() + ": " + system_error_text(error);
}

// Closes the descriptor it owns when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, so the caller sees the error close may report.
  int close() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

// Creates each missing folder of `folder` with mode 0700; an existing one is kept as it is.
std::expected<void, std::string> create_folders(const fs::path& folder) {
  fs::path partial;
  for (const fs::path& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) == 0) continue;
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(partial.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) continue;
      return std::unexpected(failure("cannot create folder", partial, ENOTDIR));
    }
    return std::unexpected(failure("cannot create folder", partial, error));
  }
  return {};
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Makes the rename itself durable. Filesystems that cannot sync a folder say EINVAL;
// there is nothing more to do on those.
std::expected<void, std::string> sync_folder(const fs::path& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(failure("cannot open folder", folder, errno));
  if (::fsync(fd.get()) != 0 && errno != EINVAL) {
    return std::unexpected(failure("cannot flush folder", folder, errno));
  }
  return {};
}

// A writer killed between creating its temporary file and the rename leaves that file behind.
// A live writer's file is seconds old at most, so older ones with the exact shape of the
// name are removed; anything else in the folder is not looked at. Best effort: a file that
// cannot be removed stays for the next write.
constexpr auto stale_temporary_age = std::chrono::minutes(1);
constexpr std::size_t temporary_suffix_length = 6;  // mkostemp's XXXXXX

void remove_stale_temporaries(const fs::path& folder, std::string_view prefix) {
  std::error_code error;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + temporary_suffix_length || !name.starts_with(prefix))
      continue;
    std::error_code ignored;
    if (!it->is_regular_file(ignored) || it->is_symlink(ignored)) continue;
    const auto written = it->last_write_time(ignored);
    if (ignored || now - written < stale_temporary_age) continue;
    fs::remove(it->path(), ignored);
  }
}

// Readies a file that another writer finished for its place: a regular file (a link is not
// followed), flushed to disk, without execute bits (a saved file is data, never a program).
std::expected<void, std::string> prepare_partial_file(const fs::path& partial) {
  FileDescriptor fd(::open(partial.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return std::unexpected(failure("cannot open", partial, errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(failure("cannot read", partial, errno));
  if (!S_ISREG(info.st_mode))
    return std::unexpected(failure("not a regular file:", partial, EINVAL));
  const mode_t kept = info.st_mode & 0666;
  if (kept != (info.st_mode & 07777) && ::fchmod(fd.get(), kept) != 0) {
    return std::unexpected(failure("cannot change the mode of", partial, errno));
  }
  if (::fsync(fd.get()) != 0) return std::unexpected(failure("cannot flush", partial, errno));
  return {};
}

// The rename itself survives a crash only once its folder is flushed; a failure here leaves
// the file in place all the same.
void flush_folder_of(const fs::path& placed) {
  FileDescriptor folder(::open(placed.parent_path().empty() ? "." : placed.parent_path().c_str(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) ::fsync(folder.get());
}

}  // namespace

std::expected<std::optional<std::string>, std::string> read_file(const fs::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return std::unexpected(failure("cannot open", path, errno));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(failure("cannot read", path, errno));
  if (!S_ISREG(info.st_mode)) {
    return std::unexpected("cannot read " + path.string() + ": not a regular file");
  }
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(failure("cannot read", path, errno));
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

std::expected<void, std::string> write_file_atomically(const fs::path& path, std::string_view bytes,
                                                       unsigned mode) {
  if (!path.has_filename()) {
    return std::unexpected("cannot write " + path.string() + ": not a file name");
  }
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (auto created = create_folders(folder); !created) return created;

  // In the same folder, so the rename stays within one filesystem.
  // Appended piece by piece: GCC 12 at -O3 takes "." + a temporary string for an overlapping
  // copy (-Wrestrict).
  std::string prefix = ".";
  prefix += path.filename().string();
  prefix += ".tmp-";
  std::string temp_name = (folder / (prefix + "XXXXXX")).string();
  FileDescriptor fd(::mkostemp(temp_name.data(), O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(failure("cannot create a file in", folder, errno));
  const fs::path temp(temp_name);

  auto give_up = [&](std::string_view what, const fs::path& named, int error) {
    fd.close();
    ::unlink(temp.c_str());
    return std::unexpected(failure(what, named, error));
  };
  // fchmod, unlike the mode given to open, is not narrowed by the umask.
  if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0)
    return give_up("cannot set the mode of", temp, errno);
  if (!write_all(fd.get(), bytes)) return give_up("cannot write", temp, errno);
  if (::fsync(fd.get()) != 0) return give_up("cannot flush", temp, errno);
  if (fd.close() != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return std::unexpected(failure("cannot write", temp, error));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return std::unexpected(failure("cannot replace", path, error));
  }
  remove_stale_temporaries(folder, prefix);
  return sync_folder(folder);
}

std::expected<void, std::string> write_new_file(const fs::path& path, std::string_view bytes,
                                                unsigned mode) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                           static_cast<mode_t>(mode)));
  if (fd.get() < 0) return std::unexpected(failure("cannot create", path, errno));
  auto give_up = [&](std::string_view what, int error) {
    fd.close();
    ::unlink(path.c_str());
    return std::unexpected(failure(what, path, error));
  };
  if (!write_all(fd.get(), bytes)) return give_up("cannot write", errno);
  if (::fsync(fd.get()) != 0) return give_up("cannot flush", errno);
  if (fd.close() != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    return std::unexpected(failure("cannot write", path, error));
  }
  return {};
}

std::expected<void, std::string> settle_partial_file(const fs::path& partial,
                                                     const fs::path& target) {
  if (auto ready = prepare_partial_file(partial); !ready) {
    ::unlink(partial.c_str());
    return ready;
  }
  if (::rename(partial.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(partial.c_str());
    return std::unexpected(failure("cannot rename to", target, error));
  }
  flush_folder_of(target);
  return {};
}

std::expected<fs::path, std::string> settle_partial_file_as_new(
    const fs::path& partial, const std::function<fs::path(unsigned)>& target, unsigned tries) {
  auto give_up = [&](std::string error) {
    ::unlink(partial.c_str());
    return std::unexpected(std::move(error));
  };
  if (auto ready = prepare_partial_file(partial); !ready) return give_up(ready.error());
  for (unsigned number = 0; number < tries; ++number) {
    const fs::path candidate = target(number);
    auto placed = rename_without_replacing(partial, candidate);
    if (!placed) return give_up(placed.error());
    if (*placed) {
      flush_folder_of(candidate);
      return candidate;
    }
  }
  return give_up("no free name beside " + target(0).string() + " in " + std::to_string(tries) +
                 " tries");
}

std::expected<bool, std::string> rename_without_replacing(const fs::path& from,
                                                          const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno == EEXIST) return false;
  // Filesystems that do not take the flag (NFS, some FUSE ones) refuse it; a hard link is only
  // ever made where nothing is, so a link and the old name's removal do the same in two steps.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
    return std::unexpected(failure("cannot rename to", to, errno));
  }
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    return std::unexpected(failure("cannot rename to", to, errno));
  }
  if (::unlink(from.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());
    return std::unexpected(failure("cannot rename from", from, error));
  }
  return true;
}

std::optional<FileIdentity> file_identity(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

std::expected<std::optional<FileLock>, std::string> FileLock::try_take(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(failure("cannot open", path, errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return std::optional<FileLock>();
  }
  return std::optional<FileLock>(FileLock(fd));
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace vt
