// Progress of the self-update work: one record per process, never written to disk.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "support/byte_buffer.hpp"
#include "update/manifest.hpp"

namespace vt {

// A downloaded update waiting to be installed; its signature was verified once.
struct ReadyUpdate {
  update::UpdateDescriptor update;
  ByteBuffer package;
};

// Every field is guarded by `lock`, held only for a few reads or writes: never across a
// network wait or an install, never together with the tray lock.
struct UpdaterState {
  std::mutex lock;
  bool checking = false;
  std::optional<std::uint64_t> last_check_ms;  // wall clock, when the latest check ended
  std::optional<std::string> last_error;       // why the latest check failed
  std::optional<ReadyUpdate> ready;
  std::optional<std::string> notified_version;  // the version last announced by notification
};

}  // namespace vt
