// Links of the program's scheme on the Linux desktop: a desktop entry that claims the
// x-scheme-handler types, made the default handler through GIO.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "shell/facilities/deep_link.hpp"

namespace vt::shell::gtk {

struct DesktopEntryInfo {
  std::filesystem::path applications_dir;  // $XDG_DATA_HOME/applications
  std::string desktop_id;                  // "<prgname>.desktop"
  std::string name;                        // shown to the user
  std::string program;                     // absolute path of the executable
};

class GioDeepLink : public DeepLink {
 public:
  GioDeepLink(DesktopEntryInfo entry, std::vector<std::string> schemes,
              std::vector<std::string> own_args);

  std::expected<void, std::string> register_schemes() override;
  std::vector<std::string> start_links() const override;
  void handle_args(std::span<const std::string> args) override;
  void on_open_url(std::function<void(const std::string& payload)> listener) override;

 private:
  DesktopEntryInfo entry_;
  std::vector<std::string> schemes_;
  std::vector<std::string> own_args_;
  std::optional<std::string> current_;
  std::vector<std::function<void(const std::string&)>> listeners_;
};

// The desktop entry's text: launches the program with the link as its one argument.
std::string desktop_entry_text(const DesktopEntryInfo& entry,
                               const std::vector<std::string>& schemes);

}  // namespace vt::shell::gtk
