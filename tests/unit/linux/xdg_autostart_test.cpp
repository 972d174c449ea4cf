/*
 * Checks the XDG autostart entry from both ends: XdgAutostart writing, reading and removing the
 * .desktop file in a temporary folder, and the two functions that escape values for it. The file
 * tests share a fixture that builds the object for a given program path, while the escaping tests
 * are plain tables. The last test ties them together by running awkward paths through
 * desktop-file-validate, where that is installed.
 */
#include "shell/linux/xdg_autostart.hpp"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include "tests/unit/ci_skip.hpp"
#include "tests/unit/files/temp_folder.hpp"

namespace vt::shell {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view identifier = "com.morlund.vantiro.ops";

class XdgAutostartTest : public testing::TempFolderTest {
 protected:
  fs::path folder() const { return root / "autostart"; }
  fs::path entry() const { return folder() / "com.morlund.vantiro.ops.desktop"; }
  // Nothing is written until enable() is called, so tests can prepare the folder before or after
  // this.
  XdgAutostart autostart_for(std::string program) const {
    return XdgAutostart(folder(), identifier, "Vantiro Ops", std::move(program), {"--hidden"});
  }
};

// Runs desktop-file-validate on `path`: its exit status and what it printed.
struct Validation {
  // Stays -1 if the validator could not be started or did not exit normally, so it cannot be taken
  // for success.
  int status = -1;
  std::string output;
};
bool validator_installed() {
  return std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0;
}
Validation validate(const fs::path& path) {
  // Single quotes keep the shell from splitting the path; this relies on the test folder's path
  // having no single quote in it. Stderr is merged in so that messages are captured too.
  const std::string command = "desktop-file-validate '" + path.string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return Validation{};
  Validation v;
  char buffer[512];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
    v.output.append(buffer, got);
  const int raw = ::pclose(pipe);
  // pclose gives a wait status, not an exit code, so it has to be unpacked.
  v.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return v;
}

TEST_F(XdgAutostartTest, EnableWritesTheEntryAndDisableRemovesIt) {
  XdgAutostart autostart = autostart_for("/opt/vantiro-ops/vantiro-ops");
  EXPECT_EQ(autostart.entry_path(), entry());
  // The result is an expected, so comparing it with false also fails on an error: a folder that
  // does not exist yet must read as "not enabled".
  EXPECT_EQ(autostart.is_enabled(), false);

  ASSERT_TRUE(autostart.enable());
  EXPECT_EQ(autostart.is_enabled(), true);
  EXPECT_EQ(text_of(entry()),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.4\n"
            "Name=Vantiro Ops\n"
            "Exec=/opt/vantiro-ops/vantiro-ops --hidden\n"
            "TryExec=/opt/vantiro-ops/vantiro-ops\n"
            "Terminal=false\n"
            "NoDisplay=true\n"
            "X-GNOME-Autostart-enabled=true\n");
  // Looks at the whole folder, so a temporary file left behind by the write would be noticed.
  EXPECT_EQ(names_in(folder()), std::set<std::string>{"com.morlund.vantiro.ops.desktop"});

  ASSERT_TRUE(autostart.enable());  // again: replaces, still one entry
  EXPECT_EQ(names_in(folder()), std::set<std::string>{"com.morlund.vantiro.ops.desktop"});

  ASSERT_TRUE(autostart.disable());
  EXPECT_FALSE(fs::exists(entry()));
  EXPECT_EQ(autostart.is_enabled(), false);
  EXPECT_TRUE(autostart.disable());  // nothing left to remove is fine
}

TEST_F(XdgAutostartTest, AnEntrySwitchedOffByTheDesktopIsNotEnabled) {
  // Only the exact value "true" for Hidden counts, and only in the [Desktop Entry] group: "True",
  // a comment, X-Hidden and a Hidden in an action group leave the entry enabled. Spaces around "="
  // and CRLF line ends are accepted. An empty file still counts as enabled, because nothing in it
  // switches the entry off.
  const struct {
    std::string_view content;
    bool enabled;
  } cases[] = {
      {"[Desktop Entry]\nType=Application\nExec=x\n", true},
      {"[Desktop Entry]\nExec=x\nHidden=true\n", false},
      {"[Desktop Entry]\r\nHidden = true\r\n", false},
      {"[Desktop Entry]\nHidden=false\n", true},
      {"[Desktop Entry]\nHidden=True\n", true},
      {"[Desktop Entry]\nX-Hidden=true\n", true},
      {"# Hidden=true\n[Desktop Entry]\nExec=x\n", true},
      {"[Desktop Entry]\nExec=x\n[Desktop Action quiet]\nHidden=true\n", true},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
      {"", true},
  };
  fs::create_directories(folder());
  XdgAutostart autostart = autostart_for("/opt/vantiro-ops/vantiro-ops");
  for (const auto& c : cases) {
    put(entry(), c.content);
    EXPECT_EQ(autostart.is_enabled(), c.enabled) << c.content;
  }
}

TEST_F(XdgAutostartTest, AFolderInPlaceOfTheEntryIsNotEnabledAndCannotBeRemoved) {
  // The folder is not empty, so a plain remove fails; the last check makes sure that disable() did
  // not delete recursively.
  fs::create_directories(entry() / "inside");
  XdgAutostart autostart = autostart_for("/opt/vantiro-ops/vantiro-ops");
  EXPECT_EQ(autostart.is_enabled(), false);
  auto removed = autostart.disable();
  ASSERT_FALSE(removed);
  EXPECT_TRUE(removed.error().contains(entry().string())) << removed.error();
  EXPECT_TRUE(fs::is_directory(entry() / "inside"));
}

TEST_F(XdgAutostartTest, EnableReportsAFileWhereTheFolderBelongs) {
  // A regular file sits where the autostart folder should be, so neither creating the folder nor
  // looking inside it can work.
  put(folder(), "not a folder");
  XdgAutostart autostart = autostart_for("/opt/vantiro-ops/vantiro-ops");
  auto enabled = autostart.enable();
  ASSERT_FALSE(enabled);
  EXPECT_TRUE(enabled.error().contains(folder().string())) << enabled.error();
  EXPECT_TRUE(enabled.error().contains("Not a directory")) << enabled.error();
  EXPECT_EQ(text_of(folder()), "not a folder");
  // Here the state cannot be determined, so an error is expected, unlike a missing folder, which
  // reads as false.
  auto state = autostart.is_enabled();
  ASSERT_FALSE(state);
  EXPECT_TRUE(state.error().contains(entry().string())) << state.error();
}

TEST(DesktopExecValue, QuotesReservedCharactersAndEscapesTheString) {
  // Two layers of escaping apply in turn. Quoting puts a backslash before a double quote, dollar,
  // backtick or backslash, and the string rules then double each backslash: a"b becomes a\"b and
  // then a\\"b, while a single backslash ends up as four. Percent signs are doubled with or
  // without quotes, so "%u" stays literal text and is not taken as a field code. An empty argument
  // must be written as "" or it would vanish from the command line.
  const struct {
    std::string_view program;
    std::vector<std::string> arguments;
    std::string_view exec;
  } cases[] = {
      {"/opt/vantiro-ops/vantiro-ops", {"--hidden"}, "/opt/vantiro-ops/vantiro-ops --hidden"},
      {"/opt/Vantiro Ops/run", {"--hidden"}, R"("/opt/Vantiro Ops/run" --hidden)"},
      {R"(/opt/a"b/run)", {}, R"("/opt/a\\"b/run")"},
      {"/opt/$HOME/run", {}, R"("/opt/\\$HOME/run")"},
      {"/opt/a`b`/run", {}, R"("/opt/a\\`b\\`/run")"},
      {R"(/opt/a\b/run)", {}, R"("/opt/a\\\\b/run")"},
      {"/opt/100%/run", {"%u"}, "/opt/100%%/run %%u"},
      {"/opt/50% off/run", {}, R"("/opt/50%% off/run")"},
      {"/opt/it's/run", {}, R"("/opt/it's/run")"},
      {"/opt/a;b&c|d/run", {}, R"("/opt/a;b&c|d/run")"},
      {"/opt/tab\there/run", {}, R"("/opt/tab\there/run")"},
      {"/opt/run", {"", "two words", "line\nbreak"}, R"(/opt/run "" "two words" "line\nbreak")"},
      {"/opt/wie-geht's/ünïcode", {}, R"("/opt/wie-geht's/ünïcode")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(desktop_exec_value(c.program, c.arguments), c.exec) << c.program;
  }
}

TEST(DesktopStringValue, EscapesBackslashesControlsAndALeadingSpace) {
  // Only a leading space becomes \s, since a reader skips blanks after the "="; the space inside a
  // name stays as it is.
  const struct {
    std::string_view text, value;
  } cases[] = {
      {"Vantiro Ops", "Vantiro Ops"},
      {R"(C:\ops)", R"(C:\\ops)"},
      {" lead", R"(\slead)"},
      {"a\tb\nc\rd", R"(a\tb\nc\rd)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(desktop_string_value(c.text), c.value) << c.text;
}

TEST_F(XdgAutostartTest, EntriesPassDesktopFileValidate) {
  if (!validator_installed()) VT_SKIP_UNLESS_CI("desktop-file-validate is not installed");
  // The third path combines the characters that need escaping: double quote, dollar, backtick,
  // backslash and percent.
  for (std::string program : {"/opt/vantiro-ops/vantiro-ops", "/opt/Vantiro Ops/vantiro-ops",
                              R"(/opt/a"b$c`d\e%f/vantiro-ops)", "/home/ünï/bin/vantiro-ops"}) {
    // Each round replaces the previous entry, so one file is validated at a time.
    ASSERT_TRUE(autostart_for(program).enable());
    const Validation v = validate(entry());
    EXPECT_EQ(v.status, 0) << program << "\n" << v.output << text_of(entry());
    // Checked besides the exit status so that an error printed along with status 0 still fails the
    // test.
    EXPECT_FALSE(v.output.contains("error")) << program << "\n" << v.output;
  }
}

}  // namespace
}  // namespace vt::shell
