// Helpers for the minisign tests: bytes and lines of minisign files, and key pairs and signatures
// made by Debian's minisign tool in a private folder.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/base64.hpp"

extern char** environ;

namespace vt::minisign::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

inline std::string text_of(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

// A package-like body: every byte value, in an order that is not a simple ramp.
inline Bytes package_of_size(std::size_t size) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i)
    out[i] = static_cast<std::uint8_t>((i * 131 + i / 256) ^ 0x5a);
  return out;
}

// The lines of a minisign file without their line ends.
inline std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Lines joined back, each ended by `line_end`.
inline std::string join_lines(const std::vector<std::string>& lines,
                              std::string_view line_end = "\n") {
  std::string out;
  for (const auto& line : lines)
    (out += line) += line_end;
  return out;
}

// Decodes a Base64 line, lets `edit` change its bytes and encodes it again.
template <class Edit>
std::string edit_base64(std::string_view line, Edit edit) {
  auto bytes = base64_decode(line);
  if (!bytes) return "not Base64: " + std::string(line);
  edit(*bytes);
  return base64_encode(*bytes);
}

inline bool minisign_on_path() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest = path;
  while (true) {
    const auto end = rest.find(':');
    const std::filesystem::path folder(std::string(rest.substr(0, end)));
    if (!folder.empty() && ::access((folder / "minisign").c_str(), X_OK) == 0) return true;
    if (end == std::string_view::npos) return false;
    rest.remove_prefix(end + 1);
  }
}

inline std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool write_whole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

// Debian's minisign run in `folder` with argv (no shell, so comments with tabs or quotes pass
// unchanged); stdin is empty so that a password prompt cannot hang a test.
class MinisignTool {
 public:
  struct KeyPair {
    std::filesystem::path public_file;
    std::filesystem::path secret_file;
    std::string setting;  // Base64 of the public-key file, as the build setting holds it
  };

  explicit MinisignTool(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // minisign -G -W: a key pair without password.
  std::expected<KeyPair, std::string> generate(const std::string& name) {
    KeyPair pair{folder_ / (name + ".pub"), folder_ / (name + ".key"), {}};
    if (auto ran = run({"minisign", "-G", "-W", "-f", "-p", pair.public_file.string(), "-s",
                        pair.secret_file.string()});
        !ran) {
      return std::unexpected(ran.error());
    }
    pair.setting = base64_encode(read_whole(pair.public_file));
    return pair;
  }

  // minisign -S: the text of the signature file over `data` ("ED", or "Ed" when `legacy`).
  std::expected<std::string, std::string> sign(const KeyPair& key,
                                               std::span<const std::uint8_t> data,
                                               const std::string& trusted_comment, bool legacy) {
    const auto data_file = folder_ / ("data-" + std::to_string(++count_));
    const auto sig_file = folder_ / ("data-" + std::to_string(count_) + ".minisig");
    if (!write_whole(data_file, data)) return std::unexpected("cannot write " + data_file.string());
    std::vector<std::string> args = {"minisign", "-S",
                                     "-s",       key.secret_file.string(),
                                     "-m",       data_file.string(),
                                     "-x",       sig_file.string(),
                                     "-t",       trusted_comment};
    if (legacy) args.emplace_back("-l");
    if (auto ran = run(args); !ran) return std::unexpected(ran.error());
    return read_whole(sig_file);
  }

 private:
  std::expected<void, std::string> run(const std::vector<std::string>& args) {
    const auto log = folder_ / "minisign.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const auto& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "minisign", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::unexpected("cannot start minisign");
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      return std::unexpected("minisign failed: " + read_whole(log));
    }
    return {};
  }

  std::filesystem::path folder_;
  int count_ = 0;
};

}  // namespace vt::minisign::testing
