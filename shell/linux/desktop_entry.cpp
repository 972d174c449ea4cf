#include "shell/linux/desktop_entry.hpp"

#include "shell/linux/xdg_autostart.hpp"

namespace vt::shell {

std::string desktop_entry_text(const DesktopEntryInfo& entry,
                               const std::vector<std::string>& schemes) {
  std::string mime;
  for (const auto& s : schemes)
    mime += "x-scheme-handler/" + s + ";";
  // "%u" is a field code, so it is appended after the quoted program, not escaped with it.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.4\n"
         "Name=" +
         desktop_string_value(entry.name) + "\n" + "Exec=" + desktop_exec_value(entry.program, {}) +
         " %u\n" + "TryExec=" + desktop_string_value(entry.program) + "\n" +
         "Terminal=false\n"
         "NoDisplay=true\n"
         "MimeType=" +
         mime + "\n";
}

}  // namespace vt::shell
