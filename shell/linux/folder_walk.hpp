// The files of a folder chosen for an upload field, found by the window because the page's
// sandboxed process cannot see the user's folders (shell/folder_upload.hpp has the limits).
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/folder_upload.hpp"

namespace vt::shell {

// Every regular file below `folder`, sorted. Symbolic links are skipped, to files and to
// folders alike: a link may lead out of the chosen folder (to ~/.ssh), and the user chose that
// folder, not what it points to. FIFOs, sockets and devices are skipped too (opening a FIFO
// waits for a writer that may never come). Folders the user may not read are skipped, as they
// hold nothing the user could send. Past any of `limits`, or once `stopped` answers true
// (asked between entries, from this thread), the answer is a refusal and no file at all.
// `folder` itself is followed when it is a link: that is the user's choice.
[[nodiscard]] std::expected<std::vector<std::string>, FolderRefusal> walk_folder(
    const std::filesystem::path& folder, const FolderLimits& limits,
    const std::function<bool()>& stopped = {});

}  // namespace vt::shell
