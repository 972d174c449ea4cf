/*
 * Checks how argument lists become Windows command-line text for a single argument, for NSIS
 * installers and for msiexec. Expected strings are spelled out, and quoting is also checked by
 * reading the text back as a receiving program would. Relaunch arguments for MSI carry two layers
 * of quoting, undone in reverse order: msi_property_value removes the doubled quotes of the
 * property, then split_like_msvcrt splits what is left.
 */
#include "update/windows_command_line.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace vt::update {
namespace {

using Args = std::vector<std::string>;

// Splits a command line by the Microsoft C runtime's documented rules, so that quoting is
// checked by what a program would receive and not only by its spelling.
Args split_like_msvcrt(std::string_view line) {
  Args args;
  std::string current;
  // in_arg is kept apart from current because an argument can be empty: a pair of quotes adds no
  // character, yet must still yield one argument.
  bool in_arg = false, quoted = false;
  for (std::size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (!quoted && (c == ' ' || c == '\t')) {
      if (in_arg) args.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is emptied before the next argument is
      // collected.
      current.clear();
      in_arg = false;
      ++i;
      continue;
    }
    in_arg = true;
    if (c == '\\') {
      std::size_t n = 0;
      while (i < line.size() && line[i] == '\\')
        ++n, ++i;
      // Backslashes are special only before a quote: each pair gives one, and an odd one left over
      // makes the quote literal. Three and a quote thus give one backslash and a quote, which is
      // consumed here. After two, the quote stays in place and switches quoting in the next round.
      if (i < line.size() && line[i] == '"') {
        current.append(n / 2, '\\');
        if (n % 2 == 1) {
          current += '"';
          ++i;
        }
      } else {
        current.append(n, '\\');
      }
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
    } else {
      current += c;
    }
    ++i;
  }
  // The last argument has no separator after it, so it is stored here.
  if (in_arg) args.push_back(std::move(current));
  return args;
}

struct QuoteCase {
  std::string_view arg, quoted;
};

// A path with a space and a trailing backslash gets that backslash doubled, or it would escape the
// closing quote; without a space it needs no quotes and stays as it is. One backslash before an
// inner quote becomes three: two for itself and one for the quote. The empty argument needs its
// quotes, or it would vanish from the line.
const QuoteCase quote_cases[] = {
    {"plain", "plain"},
    {"C:\\Program Files\\Vantiro", "\"C:\\Program Files\\Vantiro\""},
    {"", "\"\""},
    {"tab\there", "\"tab\there\""},
    {"new\nline", "\"new\nline\""},
    {"vertical\vtab", "\"vertical\vtab\""},
    {"say \"hi\"", "\"say \\\"hi\\\"\""},
    {"\"", "\"\\\"\""},
    {"a\"b", "\"a\\\"b\""},
    // Backslashes stay single unless a quote follows.
    {"C:\\dir\\", "C:\\dir\\"},
    {"a\\\\b", "a\\\\b"},
    {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
    {"two\\\\ end\\\\", "\"two\\\\ end\\\\\\\\\""},
    {"a\\\"b", "\"a\\\\\\\"b\""},
    {"a\\\\\"b c", "\"a\\\\\\\\\\\"b c\""},
    {"--flag=va lue", "\"--flag=va lue\""},
    {"/D=C:\\x", "/D=C:\\x"},
    {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
    {"\xe6\x97\xa5 \xe6\x9c\xac", "\"\xe6\x97\xa5 \xe6\x9c\xac\""},
};

// Each argument is read back between two neighbours, which shows that it neither falls apart nor
// swallows the next one, as an escaped closing quote would make it do.
TEST(QuoteWindowsArg, QuotesOnlyWhenNeededAndRoundTrips) {
  for (const auto& c : quote_cases) {
    SCOPED_TRACE(c.arg);
    const std::string quoted = quote_windows_arg(c.arg);
    EXPECT_EQ(quoted, c.quoted);
    // Newline and vertical tab are not separators to the runtime, so these read back too.
    EXPECT_EQ(split_like_msvcrt("prog " + quoted + " next"),
              (Args{"prog", std::string(c.arg), "next"}));
  }
}

TEST(NsisParameters, ModeUpdateRelaunchThenInstallerArgs) {
  const Args installer = {"/D=C:\\Apps\\Vantiro", "/NCRC x"};
  const Args relaunch = {"--hidden", "a b", ""};
  struct Case {
    InstallMode mode;
    bool relaunching;
    std::string_view parameters;
  };
  // Installer arguments come last, after any relaunch arguments. In basic_ui mode the relaunch
  // arguments are still passed, but /R is left out.
  const Case cases[] = {
      {InstallMode::passive, false, "/P /UPDATE /D=C:\\Apps\\Vantiro \"/NCRC x\""},
      {InstallMode::quiet, false, "/S /UPDATE /D=C:\\Apps\\Vantiro \"/NCRC x\""},
      {InstallMode::basic_ui, false, "/UPDATE /D=C:\\Apps\\Vantiro \"/NCRC x\""},
      {InstallMode::passive, true,
       "/P /UPDATE /R /ARGS --hidden \"a b\" \"\" /D=C:\\Apps\\Vantiro \"/NCRC x\""},
      {InstallMode::quiet, true,
       "/S /UPDATE /R /ARGS --hidden \"a b\" \"\" /D=C:\\Apps\\Vantiro \"/NCRC x\""},
      {InstallMode::basic_ui, true,
       "/UPDATE /ARGS --hidden \"a b\" \"\" /D=C:\\Apps\\Vantiro \"/NCRC x\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters);
    // The span only refers to relaunch, which outlives the loop. Its optional type is spelled out
    // because the conditional needs a type that nullopt can convert to.
    const auto relaunch_args =
        c.relaunching ? std::optional<std::span<const std::string>>(relaunch) : std::nullopt;
    EXPECT_EQ(nsis_parameters(c.mode, installer, relaunch_args), c.parameters);
  }
  // An empty list is not the same as no list: relaunching is still requested, so /R and /ARGS
  // appear with nothing after them.
  EXPECT_EQ(nsis_parameters(InstallMode::quiet, {}, std::span<const std::string>()),
            "/S /UPDATE /R /ARGS");
}

TEST(MsiCommand, ProgramFromSystemRootOrSearchPath) {
  EXPECT_EQ(msi_command("p.msi", InstallMode::passive, {}, std::nullopt, "C:\\Windows").program,
            "C:\\Windows\\System32\\msiexec.exe");
  EXPECT_EQ(msi_command("p.msi", InstallMode::passive, {}, std::nullopt, std::nullopt).program,
            "msiexec.exe");
  // An empty system root counts as an absent one. Joined as it is, it would give a path beginning
  // with a backslash, which Windows resolves on the current drive.
  EXPECT_EQ(msi_command("p.msi", InstallMode::passive, {}, std::nullopt, "").program,
            "msiexec.exe");
}

TEST(MsiCommand, ParametersInOrder) {
  const std::string path = "C:\\Users\\A B\\AppData\\Local\\Temp\\vantiro.msi";
  const Args installer = {"INSTALLDIR=\"C:\\Apps\"", "/norestart"};
  struct Case {
    InstallMode mode;
    std::span<const std::string> installer_args;
    std::string_view parameters;
  };
  // Installer arguments are inserted as given, so the inner quotes of INSTALLDIR are not escaped,
  // unlike in the NSIS parameters. The package path is quoted for its space.
  const Case cases[] = {
      {InstallMode::passive, installer,
       "/i \"C:\\Users\\A B\\AppData\\Local\\Temp\\vantiro.msi\" /passive /promptrestart "
       "INSTALLDIR=\"C:\\Apps\" /norestart"},
      {InstallMode::quiet,
       {},
       "/i \"C:\\Users\\A B\\AppData\\Local\\Temp\\vantiro.msi\" /quiet /promptrestart"},
      {InstallMode::basic_ui,
       {},
       "/i \"C:\\Users\\A B\\AppData\\Local\\Temp\\vantiro.msi\" /qb+ /promptrestart"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters);
    EXPECT_EQ(msi_command(path, c.mode, c.installer_args, std::nullopt, std::nullopt).parameters,
              c.parameters);
  }
}

// Undoes an MSI property value's quoting: the value between the outer quotes, with each
// doubled quote read as one.
std::string msi_property_value(std::string_view argument, std::string_view name) {
  EXPECT_TRUE(argument.starts_with(std::string(name) + "=\"") && argument.ends_with('"'))
      << argument;
  // The start skips the name, the equals sign and the opening quote, and the length also leaves
  // out the closing one. LAUNCHAPPARGS has 13 letters, so its value starts at 15, and an empty
  // value of 16 characters in all gives length 0.
  const auto inner = argument.substr(name.size() + 2, argument.size() - name.size() - 3);
  std::string value;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    value += inner[i];
    if (inner[i] == '"') {
      EXPECT_TRUE(i + 1 < inner.size() && inner[i + 1] == '"') << "lone quote in " << argument;
      // Steps over the second quote of the pair, as the first has already been added.
      ++i;
    }
  }
  return value;
}

TEST(MsiCommand, RelaunchArgumentsReachTheProgramIntact) {
  const Args relaunch = {"--hidden",          "a b", "", "say \"hi\"", "C:\\dir\\", "C:\\my dir\\",
                         "\xc3\xa9 t\xc3\xa9"};
  const auto command = msi_command("p.msi", InstallMode::quiet, {},
                                   std::span<const std::string>(relaunch), std::nullopt);
  const std::string prefix = "/i p.msi /quiet /promptrestart AUTOLAUNCHAPP=True ";
  // Must hold before the substr below, which throws if the text is shorter than the prefix.
  ASSERT_TRUE(command.parameters.starts_with(prefix)) << command.parameters;
  const std::string argument = command.parameters.substr(prefix.size());
  // Each argument is first quoted for the command line, then every quote is doubled for the
  // property. The empty argument becomes two quotes and then four, and a backslash that escapes a
  // quote stays single before the doubled one.
  EXPECT_EQ(argument,
            "LAUNCHAPPARGS=\"--hidden \"\"a b\"\" \"\"\"\" \"\"say \\\"\"hi\\\"\"\"\" C:\\dir\\ "
            "\"\"C:\\my dir\\\\\"\" \"\"\xc3\xa9 t\xc3\xa9\"\"\"");
  // What the relaunched program reads from its command line.
  EXPECT_EQ(split_like_msvcrt(msi_property_value(argument, "LAUNCHAPPARGS")), relaunch);

  // An empty list still asks for a relaunch, so both properties are written, the second with an
  // empty value.
  const auto none =
      msi_command("p.msi", InstallMode::quiet, {}, std::span<const std::string>(), std::nullopt);
  EXPECT_EQ(none.parameters,
            "/i p.msi /quiet /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
}

}  // namespace
}  // namespace vt::update
