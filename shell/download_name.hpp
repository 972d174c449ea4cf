// The file name a download is offered under: whatever a server or a page suggests, made into
// one plain name that cannot point elsewhere, hide its real extension or act as an option.
#pragma once

#include <string>
#include <string_view>

namespace vt::shell {

// The longest name most Linux file systems take, in bytes.
inline constexpr std::size_t max_download_name_bytes = 255;

// The last path segment of `suggested` (either slash separates), without invalid UTF-8,
// control characters (C0, DEL, C1) and characters that show nothing (Unicode's default
// ignorables, bidirectional controls among them, and blank fillers such as the braille blank);
// every run of white space (Unicode's White_Space) becomes one space. No leading dots, hyphens
// or spaces, no trailing dots or spaces, and no space before the last extension, so the real
// ending stays in sight. Cut to max_download_name_bytes on a character boundary (the last
// extension kept where it is short); "download" when nothing is left.
[[nodiscard]] std::string safe_download_name(std::string_view suggested);

}  // namespace vt::shell
