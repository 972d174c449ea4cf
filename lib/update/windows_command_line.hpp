// Command lines for the Windows installers. Pure text, so that they are tested here and a
// Windows backend only has to pass them to the system.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "update/install_mode.hpp"

namespace vt::update {

// One argument as the Microsoft C runtime and CommandLineToArgvW read it back: unchanged
// unless it is empty or holds a space, tab, newline, vertical tab or '"'; then in quotes,
// with '"' written \" and backslashes doubled where they precede a quote or the closing one.
std::string quote_windows_arg(std::string_view arg);

// The NSIS installer's parameters: the mode switch ("/P", "/S", none for basic_ui),
// "/UPDATE", and when relaunch_args is given (the program's arguments without its path)
// "/R" (except in basic_ui mode), "/ARGS" and those arguments; then installer_args.
std::string nsis_parameters(InstallMode mode, std::span<const std::string> installer_args,
                            std::optional<std::span<const std::string>> relaunch_args);

struct MsiCommand {
  std::string program;
  std::string parameters;
};

// msiexec installing package_path: "%SYSTEMROOT%\System32\msiexec.exe" when systemroot is
// set, else "msiexec.exe" from the search path. installer_args go through unquoted, as
// msiexec reads PROPERTY="value" forms itself. With relaunch_args, the installed program
// is started again with them (AUTOLAUNCHAPP, LAUNCHAPPARGS).
MsiCommand msi_command(std::string_view package_path, InstallMode mode,
                       std::span<const std::string> installer_args,
                       std::optional<std::span<const std::string>> relaunch_args,
                       std::optional<std::string_view> systemroot);

}  // namespace vt::update
