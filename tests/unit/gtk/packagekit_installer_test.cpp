#include "shell/gtk/packagekit_installer.hpp"

#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "shell/gtk/handle.hpp"
#include "tests/unit/ci_skip.hpp"

namespace vt::shell::gtk {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

constexpr char kStandIn[] = VTOPS_SOURCE_DIR "/tests/e2e/packagekit_standin.py";

// One folder for the whole run. g_get_tmp_dir() reads TMPDIR once per process, so TMPDIR points
// into this folder from before GLib's first look until the end; the installer's leftovers, if
// any, show up in tmp/.
struct RunFolder {
  // Stays empty if mkdtemp fails; SetUp asserts on that before a test uses the path.
  fs::path root;
  RunFolder() {
    // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds the
    // real path.
    std::string pattern = (fs::temp_directory_path() / "vt-packagekit-XXXXXX").string();
    if (::mkdtemp(pattern.data())) root = pattern;
    fs::create_directory(root / "tmp");
    ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
  }
  ~RunFolder() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};
const fs::path& run_root() {
  // Built on the first call and destroyed at process exit, so the tests of one run share it.
  static const RunFolder folder;
  return folder.root;
}
fs::path installer_tmp() {
  return run_root() / "tmp";
}

// Gives the reason the tests cannot run here, or an empty string when everything is present.
std::string missing_tools() {
  GCharPtr daemon(g_find_program_in_path("dbus-daemon"));
  if (!daemon) return "dbus-daemon is not installed";
  // Finding the interpreter is not enough: the import fails, and python3 exits non-zero, when the
  // GObject bindings are absent. The path is the one start_standin uses.
  const gchar* probe[] = {
      "/usr/bin/python3", "-c",
      "import gi; gi.require_version('Gio', '2.0'); from gi.repository import Gio", nullptr};
  gint status = 0;
  // g_spawn_sync only says whether the child could be run; its exit status needs the second check.
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(probe), nullptr, G_SPAWN_STDERR_TO_DEV_NULL,
                    nullptr, nullptr, nullptr, nullptr, &status, nullptr) ||
      !g_spawn_check_wait_status(status, nullptr)) {
    return "/usr/bin/python3 with python3-gi is not installed";
  }
  return {};
}

// A child process that says on its first output line when it is ready.
class Child {
 public:
  // Gives nothing when the process cannot be spawned. Stdout is piped whatever flags the caller
  // passes, because read_line depends on it.
  static std::optional<Child> start(const std::vector<std::string>& args,
                                    GSubprocessFlags flags = G_SUBPROCESS_FLAGS_NONE) {
    // These pointers borrow from args, so they are good only during this call; GLib finds the end
    // of the array by the null pushed last.
    std::vector<const gchar*> argv;
    for (const auto& a : args)
      argv.push_back(a.c_str());
    argv.push_back(nullptr);
    Child child;
    child.process_.reset(g_subprocess_newv(
        argv.data(), static_cast<GSubprocessFlags>(flags | G_SUBPROCESS_FLAGS_STDOUT_PIPE),
        nullptr));
    if (!child.process_) return std::nullopt;
    child.out_.reset(g_data_input_stream_new(g_subprocess_get_stdout_pipe(child.process_.get())));
    return child;
  }
  Child() = default;
  Child(Child&&) = default;
  // Kills and reaps the process held so far before taking over the other one, so an assignment
  // leaves no child running.
  Child& operator=(Child&& other) {
    stop();
    process_ = std::move(other.process_);
    out_ = std::move(other.out_);
    return *this;
  }
  ~Child() { stop(); }

  // Can be called repeatedly and on a default-constructed Child: without a process it returns at
  // once. The wait after the forced exit makes sure the child is gone before its folder is
  // deleted.
  void stop() {
    if (!process_) return;
    g_subprocess_force_exit(process_.get());
    g_subprocess_wait(process_.get(), nullptr, nullptr);
    out_.reset();
    process_.reset();
  }

  // The next line the child writes; nothing once it has closed its output (ended).
  std::optional<std::string> read_line() {
    // Blocks until a whole line or the end of output arrives. With no GError passed in, a read
    // error also shows up as null.
    GCharPtr line(g_data_input_stream_read_line(out_.get(), nullptr, nullptr, nullptr));
    if (!line) return std::nullopt;
    return std::string(line.get());
  }

 private:
  GObjectPtr<GSubprocess> process_;
  GObjectPtr<GDataInputStream> out_;
};

// Reproducible pseudo-random content: the same size and seed give the same bytes, so a test can
// compare without a fixture file. The unsigned arithmetic wraps modulo 2^32 by design, and the top
// byte is used because the low bits of such a generator repeat quickly. Seed 1 becomes 1015568748,
// whose top byte, 60, is the first byte.
Bytes package_of(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  for (auto& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  return bytes;
}

// A file that cannot be opened reads as empty, so a missing copy fails the comparison instead of
// throwing.
Bytes bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A private bus that starts nothing by itself, set as the system bus of this process, and the
// stand-in PackageKit on it when a test asks for one.
class PackageKitBus : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path& root = run_root();
    ASSERT_FALSE(root.empty());
    // Static, so the tools are probed once per process and not for each test.
    static const std::string missing = missing_tools();
    if (!missing.empty()) VT_SKIP_UNLESS_CI(missing);

    std::string pattern = (root / "case-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    fs::create_directory(folder_ / "services");
    const fs::path config = folder_ / "bus.conf";
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before the daemon reads it.
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
           "Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type>"
        << "<listen>unix:dir=" << folder_.string() << "</listen>"
        << "<auth>EXTERNAL</auth>"
        << "<servicedir>" << (folder_ / "services").string() << "</servicedir>"
        << "<policy context=\"default\"><allow send_destination=\"*\"/>"
           "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n";
    auto daemon = Child::start(
        {"dbus-daemon", "--config-file=" + config.string(), "--print-address", "--nofork"},
        G_SUBPROCESS_FLAGS_STDERR_SILENCE);  // it warns that it may not raise its fd limit
    ASSERT_TRUE(daemon);
    bus_daemon_ = std::move(*daemon);
    // Waiting for this line also waits for the daemon to have its address; if it exits early, the
    // read gives nothing and the assertion below reports it.
    auto address = bus_daemon_.read_line();
    ASSERT_TRUE(address) << "dbus-daemon ended before printing its address";
    address_ = *address;
    ASSERT_EQ(::setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1), 0);
  }

  // googletest calls this even when SetUp failed or skipped, so each step has to cope with members
  // that were never filled in.
  void TearDown() override {
    standin_.stop();
    bus_daemon_.stop();
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }

  // A failed assertion only returns from this helper, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to end the test as well.
  void start_standin(const std::string& mode) {
    auto standin = Child::start({"/usr/bin/python3", kStandIn, "--bus", address_, "--record",
                                 record().string(), "--mode", mode});
    ASSERT_TRUE(standin);
    standin_ = std::move(*standin);
    ASSERT_EQ(standin_.read_line(), "ready");
  }

  fs::path record() const { return folder_ / "record"; }

  // The stand-in's InstallFiles calls, in order.
  std::vector<nlohmann::json> install_calls() const {
    std::vector<nlohmann::json> calls;
    std::ifstream in(record() / "calls.jsonl");
    for (std::string line; std::getline(in, line);)
      calls.push_back(nlohmann::json::parse(line));
    return calls;
  }

  fs::path folder_;
  std::string address_;
  Child bus_daemon_, standin_;
};

TEST_F(PackageKitBus, HandsPackageKitAPrivateCopyAndRemovesItAfterwards) {
  ASSERT_NO_FATAL_FAILURE(start_standin("ok"));
  // Larger than one pipe or page buffer, every byte value included.
  const Bytes package = package_of(200 * 1024 + 7, 1);

  auto installed = install_with_packagekit(package, "vantiro-ops_0.2.0.deb");
  ASSERT_TRUE(installed) << installed.error();

  auto calls = install_calls();
  ASSERT_EQ(calls.size(), 1u);
  const auto& call = calls[0];
  EXPECT_EQ(call["flags"], 0) << "only-trusted would refuse our own package";
  EXPECT_EQ(call["hints"], nlohmann::json::array({"interactive=true"}));
  ASSERT_EQ(call["paths"].size(), 1u);
  const fs::path given = call["paths"][0].get<std::string>();
  EXPECT_EQ(given.filename(), "vantiro-ops_0.2.0.deb");
  EXPECT_EQ(given.parent_path().parent_path(), installer_tmp());
  // The literals are octal: 0700 and 0600 compare against 448 and 384 in the JSON.
  EXPECT_EQ(call["modes"][0]["folder"], 0700);
  EXPECT_EQ(call["modes"][0]["file"], 0600);
  EXPECT_EQ(bytes_of(record() / call["copies"][0].get<std::string>()), package);
  EXPECT_TRUE(fs::is_empty(installer_tmp()));
}

struct Failure {
  const char* mode;  // the stand-in's behaviour; null: no PackageKit on the bus at all
  // A substring of the error, so text that varies after it does not matter.
  const char* expected;
};

// googletest finds this by argument-dependent lookup; otherwise it would print the struct as raw
// bytes.
void PrintTo(const Failure& failure, std::ostream* out) {
  *out << (failure.mode ? failure.mode : "absent");
}

class InstallFailure : public PackageKitBus, public ::testing::WithParamInterface<Failure> {};

TEST_P(InstallFailure, ReportsWhyAndLeavesNothingBehind) {
  const Failure failure = GetParam();
  if (failure.mode) {
    ASSERT_NO_FATAL_FAILURE(start_standin(failure.mode));
  }

  auto installed = install_with_packagekit(package_of(4096, 2), "vantiro-ops_0.2.0.deb");
  ASSERT_FALSE(installed);
  EXPECT_THAT(installed.error(), HasSubstr(failure.expected));
  // The failure came from PackageKit's answer, not from a request that never went out.
  EXPECT_EQ(install_calls().size(), failure.mode ? 1u : 0u);
  EXPECT_TRUE(fs::is_empty(installer_tmp()));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, InstallFailure,
    ::testing::Values(Failure{"fail", "PackageKit could not install the update: simulated refusal"},
                      Failure{"deny", "The update was cancelled"},
                      // The daemon leaves mid-transaction: the wait ends instead of hanging.
                      Failure{"vanish",
                              "PackageKit could not install the update: PackageKit stopped"},
                      Failure{nullptr, "PackageKit is not available: "}),
    [](const ::testing::TestParamInfo<Failure>& param) {
      // The name needs the same fallback as PrintTo, since a std::string cannot be built from a
      // null pointer.
      return std::string(param.param.mode ? param.param.mode : "absent");
    });

TEST_F(PackageKitBus, RefusesFileNamesThatLeaveItsFolder) {
  ASSERT_NO_FATAL_FAILURE(start_standin("ok"));
  // The first three contain no slash, so a check for separators alone would not catch them.
  for (const char* name : {"", ".", "..", "../vantiro-ops.deb", "sub/vantiro-ops.deb"}) {
    SCOPED_TRACE(name);
    auto installed = install_with_packagekit(package_of(16, 3), name);
    ASSERT_FALSE(installed);
    EXPECT_THAT(installed.error(), HasSubstr("invalid file name"));
  }
  // No recorded call means the name was refused before any request went out.
  EXPECT_TRUE(install_calls().empty());
  EXPECT_TRUE(fs::is_empty(installer_tmp()));
}

TEST_F(PackageKitBus, InstallsFromWorkerThreadsSideBySide) {
  ASSERT_NO_FATAL_FAILURE(start_standin("ok"));
  const Bytes first = package_of(3000, 4), second = package_of(70000, 5);
  // A default-constructed expected counts as success, so the check for two recorded calls below is
  // what proves that both installs happened.
  std::expected<void, std::string> first_result, second_result;
  std::thread a([&] { first_result = install_with_packagekit(first, "first_1.0.deb"); });
  std::thread b([&] { second_result = install_with_packagekit(second, "second_1.0.deb"); });
  a.join();
  b.join();
  ASSERT_TRUE(first_result) << first_result.error();
  ASSERT_TRUE(second_result) << second_result.error();

  auto calls = install_calls();
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& call : calls) {
    const fs::path given = call["paths"][0].get<std::string>();
    SCOPED_TRACE(given.string());
    const Bytes& expected = given.filename() == "first_1.0.deb" ? first : second;
    EXPECT_EQ(bytes_of(record() / call["copies"][0].get<std::string>()), expected);
  }
  EXPECT_NE(calls[0]["paths"][0], calls[1]["paths"][0]);
  EXPECT_TRUE(fs::is_empty(installer_tmp()));
}

// Called from a callback of the default main loop, as the GTK main thread would: whatever else
// is queued there must wait until the install returns.
TEST_F(PackageKitBus, WaitsWithoutRunningTheDefaultMainLoop) {
  ASSERT_NO_FATAL_FAILURE(start_standin("ok"));
  struct Run {
    GMainLoop* loop = nullptr;
    bool other_ran = false;
    // Starts as true so that the test fails if the callback never gets to overwrite it.
    bool other_ran_during_install = true;
    std::expected<void, std::string> result;
  } run;
  run.loop = g_main_loop_new(nullptr, FALSE);

  g_idle_add(
      [](gpointer data) {
        auto* r = static_cast<Run*>(data);
        // Queued before the install starts, so it would run during the install if the wait
        // iterated the default context.
        g_idle_add(
            [](gpointer d) {
              static_cast<Run*>(d)->other_ran = true;
              return G_SOURCE_REMOVE;
            },
            r);
        r->result = install_with_packagekit(package_of(512, 6), "vantiro-ops_0.2.0.deb");
        // Taken right after the install returns, before the loop can dispatch the second callback.
        r->other_ran_during_install = r->other_ran;
        g_main_loop_quit(r->loop);
        return G_SOURCE_REMOVE;
      },
      &run);
  g_main_loop_run(run.loop);
  // The loop may quit before the second callback has had its turn; draining the context runs it
  // while `run` still exists.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  g_main_loop_unref(run.loop);

  ASSERT_TRUE(run.result) << run.result.error();
  EXPECT_FALSE(run.other_ran_during_install);
  EXPECT_TRUE(run.other_ran);
}

}  // namespace
}  // namespace vt::shell::gtk
