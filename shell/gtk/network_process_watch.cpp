#include "shell/gtk/network_process_watch.hpp"

#include <glib-unix.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace vt::shell::gtk {

namespace {

// The engine names its network process so; the kernel keeps the first 15 bytes of a name.
constexpr std::string_view network_process_name = "WebKitNetworkPr";

// The newest living child of this process running the network process, read from
// /proc/<pid>/stat ("pid (name) state ppid ... starttime ...", where the name may hold spaces
// and parentheses). A program that restarted itself in place (exec) may still have the
// network process of its former image as a child, dying or dead and never reaped: that one
// is older, or a zombie.
std::optional<pid_t> find_network_process() {
  const pid_t self = getpid();
  std::optional<pid_t> found;
  unsigned long long newest = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc{}) continue;
    std::ifstream file(entry.path() / "stat");
    std::string stat;
    if (!std::getline(file, stat)) continue;
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size()) {
      continue;
    }
    if (std::string_view(stat).substr(open + 1, close - open - 1) != network_process_name) {
      continue;
    }
    // After ") " come the state, the parent's pid and further fields; the start time is the
    // 22nd field of the line, the 20th after the name.
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    if (!fields || parent != self || state == "Z" || state == "X") continue;
    std::string skipped;
    for (int i = 0; i < 17 && fields; ++i)
      fields >> skipped;
    unsigned long long started = 0;
    fields >> started;
    if (!fields) continue;
    if (!found || started >= newest) {
      found = pid;
      newest = started;
    }
  }
  return found;
}

}  // namespace

NetworkProcessWatch::~NetworkProcessWatch() {
  disarm();
}

void NetworkProcessWatch::arm() {
  if (pidfd_ >= 0) return;
  const auto pid = find_network_process();
  if (!pid) return;
  // A pidfd turns readable when the process ends; unlike a child watch it does not reap the
  // process, which stays the engine's to collect.
  const long fd = syscall(SYS_pidfd_open, *pid, 0);
  if (fd < 0) return;
  pidfd_ = static_cast<int>(fd);
  source_ = g_unix_fd_add(pidfd_, G_IO_IN, on_ended, this);
}

void NetworkProcessWatch::disarm() {
  if (source_) g_source_remove(source_);
  source_ = 0;
  if (pidfd_ >= 0) close(pidfd_);
  pidfd_ = -1;
}

gboolean NetworkProcessWatch::on_ended(gint, GIOCondition, gpointer data) {
  auto* self = static_cast<NetworkProcessWatch*>(data);
  // The source goes with the return value below.
  self->source_ = 0;
  self->disarm();
  self->ended_();
  return G_SOURCE_REMOVE;
}

}  // namespace vt::shell::gtk
