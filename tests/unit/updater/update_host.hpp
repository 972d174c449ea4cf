// The scripted update host (update_host.py) as a child process of the test: its addresses,
// files it serves, and the requests it was sent.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace vt::testing {

class UpdateHost {
 public:
  // Starts the host in a new private folder; nullopt (with `why` set) when it cannot start.
  static std::optional<UpdateHost> start(std::string& why) {
    UpdateHost host;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vt-update-host-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return why = "no temporary folder", std::nullopt;
    host.folder_ = pattern;

    int out[2];
    if (::pipe(out) != 0) return why = "no pipe", std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string folder = host.folder_.string();
    std::vector<std::string> args = {VTOPS_PYTHON,     VTOPS_UPDATE_HOST, "--certs",
                                     VTOPS_TEST_CERTS, "--folder",        folder};
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&host.pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
      ::close(out[0]);
      host.pid_ = 0;
      return why = "cannot start " + args[0], std::nullopt;
    }
    // The first line names the ports.
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n')
      line += c;
    ::close(out[0]);
    const auto ports = nlohmann::json::parse(line, nullptr, false);
    if (!ports.is_object()) return why = "the host did not start: " + line, std::nullopt;
    host.https_ = ports.value("https", 0);
    host.http_ = ports.value("http", 0);
    host.proxy_ = ports.value("proxy", 0);
    return host;
  }

  UpdateHost(UpdateHost&& other) noexcept
      : folder_(std::exchange(other.folder_, {})),
        pid_(std::exchange(other.pid_, 0)),
        https_(other.https_),
        http_(other.http_),
        proxy_(other.proxy_) {}
  UpdateHost& operator=(UpdateHost&&) = delete;
  ~UpdateHost() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  const std::filesystem::path& folder() const { return folder_; }
  std::uint16_t https_port() const { return https_; }
  std::uint16_t proxy_port() const { return proxy_; }
  // Addresses of `path` (with its query) on the HTTPS and the plain HTTP listener.
  std::string https(std::string_view path) const {
    return "https://localhost:" + std::to_string(https_) + std::string(path);
  }
  std::string http(std::string_view path) const {
    return "http://localhost:" + std::to_string(http_) + std::string(path);
  }

  // Puts a file for "?file=<name>" to serve.
  void put(const std::string& name, std::span<const std::uint8_t> bytes) const {
    std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  void put(const std::string& name, std::string_view text) const {
    put(name, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }

  // How many noted requests begin with `prefix` ("https GET /a/", "proxy ", ...).
  int requests(std::string_view prefix) const {
    std::ifstream log(folder_ / "requests.log");
    int count = 0;
    for (std::string line; std::getline(log, line);) {
      if (line.starts_with(prefix)) ++count;
    }
    return count;
  }
  // Every noted request, for failure messages.
  std::string log() const {
    std::ifstream in(folder_ / "requests.log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  UpdateHost() = default;

  std::filesystem::path folder_;
  pid_t pid_ = 0;
  std::uint16_t https_ = 0;
  std::uint16_t http_ = 0;
  std::uint16_t proxy_ = 0;
};

}  // namespace vt::testing
