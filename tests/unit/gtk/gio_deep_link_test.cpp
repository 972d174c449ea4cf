// The scheme-handler desktop entry as the desktop reads it: desktop-file-validate accepts
// it, GLib launches the program at an awkward path with the link as its one argument, and
// the default-handler list is only written when the scheme is not ours yet.
#include "shell/gtk/gio_deep_link.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <optional>

#include "shell/gtk/handle.hpp"
#include "tests/unit/ci_skip.hpp"
#include "tests/unit/files/temp_folder.hpp"

namespace vt::shell::gtk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view desktop_id = "vantiro-ops.desktop";
constexpr std::string_view link = "vantiro-ops://open/a%20b?x=1&y=$HOME;`id`";

// GLib reads the user folders from the environment once per process and keeps what it read
// of them, refreshed from a file monitor on its own thread. So the tests share one pair of
// folders, never delete what GLib has seen, and make their starting points through GIO.
const fs::path& user_folders() {
  static const fs::path root = [] {
    std::string pattern = (fs::temp_directory_path() / "vt-links-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    const fs::path folder(pattern);
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    fs::create_directories(folder / "config");
    fs::create_directories(folder / "data" / "applications");
    std::ofstream(folder / "data" / "applications" / "other.desktop")
        << "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %u\n";
    return folder;
  }();
  return root;
}

class SchemeEntry : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    user_folders();
  }

  static fs::path config_dir() { return user_folders() / "config"; }
  static fs::path applications_dir() { return user_folders() / "data" / "applications"; }
  static fs::path mimeapps() { return config_dir() / "mimeapps.list"; }
  fs::path record() const { return root / "arguments"; }

  // An executable shell script at `program` that writes its name and arguments to record().
  void install_program(const fs::path& program) const {
    fs::create_directories(program.parent_path());
    put(program,
        "#!/bin/sh\n{ printf '%s\\n' \"$0\"; for a; do printf '[%s]\\n' \"$a\"; done; } > '" +
            record().string() + "'\n");
    fs::permissions(program, fs::perms::owner_all);
  }

  // What the program's deep-link facility does on its worker at start.
  std::expected<void, std::string> register_handler(const fs::path& program,
                                                    std::string scheme = "vantiro-ops") const {
    return register_scheme_handler(
        {applications_dir(), std::string(desktop_id), "Vantiro Ops", program}, {std::move(scheme)});
  }

  // Launches the entry the way a file manager or browser hands over a link, and waits for
  // the program to end.
  static std::expected<void, std::string> launch(const fs::path& entry, std::string_view uri) {
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(entry.c_str()));
    if (!info) return std::unexpected("GLib cannot load " + entry.string());
    GPid pid = 0;
    const std::string uri_text(uri);
    GList uris{const_cast<char*>(uri_text.c_str()), nullptr, nullptr};
    GError* error = nullptr;
    const bool launched = g_desktop_app_info_launch_uris_as_manager(
        info.get(), &uris, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
        [](GDesktopAppInfo*, GPid child, gpointer data) { *static_cast<GPid*>(data) = child; },
        &pid, &error);
    if (!launched) {
      std::string text = error ? error->message : "launch failed";
      g_clear_error(&error);
      return std::unexpected(text);
    }
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      return std::unexpected(std::string("the program did not run to its end"));
    }
    return {};
  }

  static std::string default_handler(const std::string& scheme) {
    GObjectPtr<GAppInfo> current(
        g_app_info_get_default_for_type(("x-scheme-handler/" + scheme).c_str(), FALSE));
    return current ? g_app_info_get_id(current.get()) : "";
  }
};

// The default-handler list's identity: a rewrite replaces the file, even with the same text.
struct FileIdentity {
  ino_t inode = 0;
  timespec modified{};
  bool operator==(const FileIdentity& o) const {
    return inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};
std::optional<FileIdentity> identity_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{info.st_ino, info.st_mtim};
}

bool validator_installed() {
  return std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0;
}

// desktop-file-validate's exit status and output for `path`.
std::pair<int, std::string> validate(const fs::path& path) {
  const std::string command = "desktop-file-validate '" + path.string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {-1, "cannot run desktop-file-validate"};
  std::string output;
  char buffer[512];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
    output.append(buffer, got);
  const int raw = ::pclose(pipe);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, output};
}

TEST_F(SchemeEntry, GlibLaunchesAProgramAtAnAwkwardPathWithTheLinkAsItsOneArgument) {
  if (!validator_installed()) VT_SKIP_UNLESS_CI("desktop-file-validate is not installed");
  const struct {
    std::string_view folder;
    bool glib_loads;
  } cases[] = {
      {"plain", true},
      {"Vantiro Ops", true},
      {R"(say "hi")", true},
      {"it's", true},
      {R"(a\b)", true},
      {"$HOME", true},
      {"`id`", true},
      {"semi;colon&amp", true},
      {"ünïcode", true},
      // The entry is right ("%%"), but GLib checks the Exec program before expanding it and
      // finds no "100%% done" folder: registering then fails, and says which entry.
      {"100% done", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path program = root / c.folder / "vantiro-ops";
    const fs::path entry = applications_dir() / desktop_id;
    install_program(program);
    auto registered = register_handler(program);

    const auto [status, output] = validate(entry);
    EXPECT_EQ(status, 0) << output << text_of(entry);
    EXPECT_FALSE(output.contains("error")) << output;
    if (!c.glib_loads) {
      ASSERT_FALSE(registered);
      EXPECT_EQ(registered.error(), "cannot load " + entry.string());
      continue;
    }
    ASSERT_TRUE(registered) << registered.error();

    fs::remove(record());
    auto launched = launch(entry, link);
    ASSERT_TRUE(launched) << launched.error() << "\n" << text_of(entry);
    EXPECT_EQ(text_of(record()), program.string() + "\n[" + std::string(link) + "]\n")
        << text_of(entry);
  }
}

TEST_F(SchemeEntry, TheDefaultHandlerListIsWrittenOnlyWhenTheSchemeIsNotOurs) {
  const fs::path program = root / "bin" / "vantiro-ops";
  install_program(program);
  const auto claim_for_other = [](const std::string& scheme) {
    GObjectPtr<GDesktopAppInfo> other(
        g_desktop_app_info_new_from_filename((applications_dir() / "other.desktop").c_str()));
    ASSERT_TRUE(other);
    ASSERT_TRUE(g_app_info_set_as_default_for_type(
        G_APP_INFO(other.get()), ("x-scheme-handler/" + scheme).c_str(), nullptr));
  };
  const struct {
    std::string_view what;
    std::string scheme;  // one per case: GLib keeps what it read of earlier ones
    std::function<void(const std::string&)> before;
    bool rewritten;
  } cases[] = {
      {"nobody handles the scheme yet", "vt-unclaimed", [](const std::string&) {}, true},
      {"another program is the default", "vt-elsewhere", claim_for_other, true},
      {"the scheme is already ours", "vt-ours",
       [&](const std::string& scheme) { ASSERT_TRUE(register_handler(program, scheme)); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.before(c.scheme);
    const auto before = identity_of(mimeapps());
    const std::string text_before = text_of(mimeapps());

    ASSERT_TRUE(register_handler(program, c.scheme));
    EXPECT_EQ(default_handler(c.scheme), desktop_id);
    const auto after = identity_of(mimeapps());
    ASSERT_TRUE(after);
    EXPECT_EQ(before != after, c.rewritten);
    if (!c.rewritten) {
      EXPECT_EQ(text_of(mimeapps()), text_before);
    }
  }
}

}  // namespace
}  // namespace vt::shell::gtk
