// The desktop entry through which the Linux desktop hands the program's links to it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vt::shell {

struct DesktopEntryInfo {
  std::filesystem::path applications_dir;  // $XDG_DATA_HOME/applications
  std::string desktop_id;                  // "<prgname>.desktop"
  std::string name;                        // shown to the user
  std::string program;                     // absolute path of the executable
};

// The desktop entry's text: launches the program with the link as its one argument and
// claims the x-scheme-handler type of each scheme.
std::string desktop_entry_text(const DesktopEntryInfo& entry,
                               const std::vector<std::string>& schemes);

}  // namespace vt::shell
