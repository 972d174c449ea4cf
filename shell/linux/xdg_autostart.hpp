// Start at login through a Desktop Entry in the user's XDG autostart folder.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/facilities/autostart.hpp"

namespace vt::shell {

class XdgAutostart : public Autostart {
 public:
  // The entry is `<autostart_folder>/<identifier>.desktop`; it runs `program` (an absolute
  // path) with `arguments`.
  XdgAutostart(std::filesystem::path autostart_folder, std::string_view identifier,
               std::string app_name, std::string program, std::vector<std::string> arguments);

  // The entry exists as a regular file and neither hides itself nor is switched off by the
  // desktop's own start-up settings.
  std::expected<bool, std::string> is_enabled() const override;
  // Writes the entry, replacing any earlier one.
  std::expected<void, std::string> enable() override;
  // Removes the entry; no entry is already the wanted state.
  std::expected<void, std::string> disable() override;

  const std::filesystem::path& entry_path() const { return entry_path_; }

 private:
  std::filesystem::path entry_path_;
  std::string app_name_;
  std::string program_;
  std::vector<std::string> arguments_;
};

// The Exec value, as written in the file, that runs `program` with `arguments` unchanged.
std::string desktop_exec_value(std::string_view program, std::span<const std::string> arguments);

// `text` as a Desktop Entry string value (backslash, control characters, a leading space).
std::string desktop_string_value(std::string_view text);

}  // namespace vt::shell
