// Where a finished download goes. The user answered the save dialog's overwrite question for
// what was at the chosen name then; a file that takes the name later (another program's, or a
// second download saved to the same name) is never replaced: the download takes the next free
// name beside it, and the notification says so. Until it is whole, a download is written to a
// partial file of its own beside the target.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vt::shell {

// Names tried beside a taken one before the download fails.
inline constexpr unsigned max_numbered_names = 1000;

// The `number`-th name tried in place of `name`: 0 gives `name`, 1 "name (1).ext", 2
// "name (2).ext", … The extension stays at the end, ".tar" included before a compression
// ending ("daten (1).tar.gz"); a name with no extension, or one too long to be one, takes the
// number at its end. Where the result would pass max_download_name_bytes the part before the
// extension is shortened, on a character boundary.
[[nodiscard]] std::string numbered_download_name(std::string_view name, unsigned number);

// The body of the "Download abgeschlossen" notification: the name of the file saved, and when
// it is not the name the user chose, a sentence that says the chosen name was taken.
[[nodiscard]] std::string download_saved_text(std::string_view chosen, std::string_view saved);

// The partial file's name: ".vtops-download-" and 16 lower-case hexadecimal digits of
// `random`, then ".part". Hidden, and unguessable so that another program cannot place a link
// there first.
[[nodiscard]] std::string partial_download_name(std::uint64_t random);

// Whether `name` (a file name, no folder) has exactly that form: what the start-up clean-up
// may take for a partial file of its own.
[[nodiscard]] bool is_partial_download_name(std::string_view name);

}  // namespace vt::shell
