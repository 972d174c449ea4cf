#include "update/windows_command_line.hpp"

namespace vt::update {

namespace {

void append(std::string& line, std::string_view part) {
  if (!line.empty()) line += ' ';
  line += part;
}

// A command line for the relaunched program, written inside a quoted MSI property value,
// where a literal '"' is written as two: each argument is quoted for the program's own
// parser first, so one with whitespace (or empty) arrives as one argument.
std::string launch_app_args(std::span<const std::string> args) {
  std::string value;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) value += ' ';
    for (const char c : quote_windows_arg(args[i])) {
      value += c;
      if (c == '"') value += '"';
    }
  }
  return "LAUNCHAPPARGS=\"" + value + "\"";
}

}  // namespace

std::string quote_windows_arg(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(arg);
  }
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes only escape when a quote follows; then each must be doubled and the
    // quote itself escaped.
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    out += c;
    backslashes = 0;
  }
  out.append(2 * backslashes, '\\');  // so that the closing quote stays a delimiter
  out += '"';
  return out;
}

std::string nsis_parameters(InstallMode mode, std::span<const std::string> installer_args,
                            std::optional<std::span<const std::string>> relaunch_args) {
  std::string line;
  if (mode == InstallMode::passive) append(line, "/P");
  if (mode == InstallMode::quiet) append(line, "/S");
  append(line, "/UPDATE");
  if (relaunch_args) {
    if (mode != InstallMode::basic_ui) append(line, "/R");
    append(line, "/ARGS");
    for (const auto& arg : *relaunch_args)
      append(line, quote_windows_arg(arg));
  }
  for (const auto& arg : installer_args)
    append(line, quote_windows_arg(arg));
  return line;
}

MsiCommand msi_command(std::string_view package_path, InstallMode mode,
                       std::span<const std::string> installer_args,
                       std::optional<std::span<const std::string>> relaunch_args,
                       std::optional<std::string_view> systemroot) {
  MsiCommand command;
  // An empty SYSTEMROOT would name a path at the drive root; the search path is safer.
  command.program = systemroot && !systemroot->empty()
                        ? std::string(*systemroot) + "\\System32\\msiexec.exe"
                        : std::string("msiexec.exe");
  std::string& line = command.parameters;
  append(line, "/i");
  append(line, quote_windows_arg(package_path));
  switch (mode) {
    case InstallMode::passive:
      append(line, "/passive");
      break;
    case InstallMode::quiet:
      append(line, "/quiet");
      break;
    case InstallMode::basic_ui:
      append(line, "/qb+");
      break;
  }
  append(line, "/promptrestart");
  for (const auto& arg : installer_args)
    append(line, arg);
  if (relaunch_args) {
    append(line, "AUTOLAUNCHAPP=True");
    append(line, launch_app_args(*relaunch_args));
  }
  return command;
}

}  // namespace vt::update
