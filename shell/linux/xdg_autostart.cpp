#include "shell/linux/xdg_autostart.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "files/atomic_file.hpp"

namespace vt::shell {
namespace {

std::string failure(std::string_view what, const std::filesystem::path& path, int error) {
  return std::string(what) + " " + path.string() + ": " + std::system_category().message(error);
}

// Characters that make the launcher treat an Exec argument specially unless it is quoted.
constexpr std::string_view exec_reserved = " \t\n\"'\\><~|&;$*?#()`";

std::string quote_exec_argument(std::string_view argument) {
  const bool quoted =
      argument.empty() || argument.find_first_of(exec_reserved) != std::string_view::npos;
  std::string out;
  if (quoted) out += '"';
  for (char c : argument) {
    if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    // A lone "%" would start a field code.
    if (c == '%') out += '%';
    out += c;
  }
  if (quoted) out += '"';
  return out;
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Whether the main group of `entry` switches the entry off: `Hidden=true` means deleted,
// and GNOME's start-up settings write `X-GNOME-Autostart-enabled=false`.
bool is_switched_off(std::string_view entry) {
  bool in_main_group = false;
  while (!entry.empty()) {
    const auto end = entry.find('\n');
    std::string_view line = entry.substr(0, end);
    entry.remove_prefix(end == std::string_view::npos ? entry.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with('[')) {
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    const auto equals = line.find('=');
    if (!in_main_group || equals == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, equals));
    const std::string_view value = trim(line.substr(equals + 1));
    if (key == "Hidden" && value == "true") return true;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return true;
  }
  return false;
}

}  // namespace

std::string desktop_string_value(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      // Leading blanks would be dropped by the reader.
      case ' ':
        out += i == 0 ? "\\s" : " ";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string desktop_exec_value(std::string_view program, std::span<const std::string> arguments) {
  // The quoting is undone after the string escapes, so it is applied first.
  std::string line = quote_exec_argument(program);
  for (const std::string& argument : arguments) {
    line += ' ';
    line += quote_exec_argument(argument);
  }
  return desktop_string_value(line);
}

XdgAutostart::XdgAutostart(std::filesystem::path autostart_folder, std::string_view identifier,
                           std::string app_name, std::string program,
                           std::vector<std::string> arguments)
    : entry_path_(std::move(autostart_folder) / (std::string(identifier) + ".desktop")),
      app_name_(std::move(app_name)),
      program_(std::move(program)),
      arguments_(std::move(arguments)) {}

std::expected<bool, std::string> XdgAutostart::is_enabled() const {
  struct stat info {};
  if (::stat(entry_path_.c_str(), &info) != 0) {
    if (errno == ENOENT) return false;
    return std::unexpected(failure("cannot read the start-at-login entry", entry_path_, errno));
  }
  if (!S_ISREG(info.st_mode)) return false;
  auto text = read_file(entry_path_);
  if (!text) return std::unexpected(text.error());
  if (!*text) return false;  // removed in between
  return !is_switched_off(**text);
}

std::expected<void, std::string> XdgAutostart::enable() {
  std::string entry = "[Desktop Entry]\n";
  entry += "Type=Application\n";
  // 1.4, not 1.5: nothing here needs 1.5, and Debian 12's desktop-file-validate rejects it.
  entry += "Version=1.4\n";
  entry += "Name=" + desktop_string_value(app_name_) + "\n";
  entry += "Exec=" + desktop_exec_value(program_, arguments_) + "\n";
  entry += "TryExec=" + desktop_string_value(program_) + "\n";
  entry += "Terminal=false\n";
  entry += "NoDisplay=true\n";
  entry += "X-GNOME-Autostart-enabled=true\n";
  // Not 0600 like private files: the entry holds nothing secret and desktop tools read it.
  return write_file_atomically(entry_path_, entry, 0644);
}

std::expected<void, std::string> XdgAutostart::disable() {
  if (::unlink(entry_path_.c_str()) == 0 || errno == ENOENT) return {};
  return std::unexpected(failure("cannot remove the start-at-login entry", entry_path_, errno));
}

}  // namespace vt::shell
