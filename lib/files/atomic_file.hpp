// Whole-file reads and crash-safe whole-file writes.
#pragma once

#include <expected>
#include <filesystem>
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
// `mode` holds the new file's permission bits (0600: owner read and write).
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path,
                                                       std::string_view bytes,
                                                       unsigned mode = 0600);

}  // namespace vt
