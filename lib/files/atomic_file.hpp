// Whole-file reads and crash-safe whole-file writes. The file calls are the platform's: each
// implements these in its own folder (POSIX: shell/linux/atomic_file.cpp, library vt_files).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// The file's bytes; nullopt when it does not exist. Other failures (a folder, no access, a
// read error) are errors naming the path and the system's reason.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> read_file(
    const std::filesystem::path& path);

// Replaces `path` with `bytes` so that a reader or a crash sees either the old or the new
// content, never a mix. Missing parent folders are created (0700). On failure the target is
// left as it was and no temporary file remains; the one exception is a failed flush of the
// folder after the rename, where the new content is in place but may not survive a crash.
// `mode` holds the new file's permission bits (0600: owner read and write). Temporary files
// of this target that a killed writer left behind, a minute old or more, are removed.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path,
                                                       std::string_view bytes,
                                                       unsigned mode = 0600);

// Creates `path`, which must not exist yet and is never followed when it is a link, writes
// `bytes` and flushes them to disk, for a reader in another process. On failure nothing is
// left behind.
[[nodiscard]] std::expected<void, std::string> write_new_file(const std::filesystem::path& path,
                                                              std::string_view bytes,
                                                              unsigned mode = 0600);

// Puts a file that another writer finished under a temporary name in its place: flushes
// `partial` to disk, drops its execute bits (a saved file is data, never a program) and renames
// it to `target`, replacing what is there. `partial` must be a regular file (a link is not
// followed). On failure `partial` is removed and `target` is left as it was.
[[nodiscard]] std::expected<void, std::string> settle_partial_file(
    const std::filesystem::path& partial, const std::filesystem::path& target);

// As settle_partial_file, but nothing is ever replaced: the names `target(0)`, `target(1)`, …
// are tried in turn, `tries` at most, each with rename_without_replacing, and the file settles
// under the first that is free, which is the answer. On failure (no free name among them, or
// any other) `partial` is removed and nothing else is changed.
[[nodiscard]] std::expected<std::filesystem::path, std::string> settle_partial_file_as_new(
    const std::filesystem::path& partial,
    const std::function<std::filesystem::path(unsigned)>& target, unsigned tries);

// Renames `from` to `to` unless something is at `to` already (a file, a folder, a link, even
// one that leads nowhere): then nothing changes and the answer is false. Atomic: what another
// program creates at `to` at the same moment is never replaced.
[[nodiscard]] std::expected<bool, std::string> rename_without_replacing(
    const std::filesystem::path& from, const std::filesystem::path& to);

// What tells a file from one that takes its name later (POSIX: its device and inode).
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of what `path` names, a link itself rather than what it leads to; nullopt when
// nothing is there or it cannot be looked at.
[[nodiscard]] std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

// An exclusive advisory lock on a file, held while the object lives; the kernel drops it when
// the process dies.
class FileLock {
 public:
  // Takes the lock without waiting: nullopt when another process holds it; an error when the
  // file cannot be opened (the caller decides whether that matters).
  [[nodiscard]] static std::expected<std::optional<FileLock>, std::string> try_take(
      const std::filesystem::path& path);
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace vt
