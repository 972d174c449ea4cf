// The program's one shared application record, kept in the state registry.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>

#include "src/state/tray_items.hpp"
#include "url/url.hpp"

namespace vt {

// The click-through address of the most recent notification and when it was shown.
struct NotificationTarget {
  std::optional<url::Url> target;
  std::optional<std::chrono::steady_clock::time_point> shown_at;
  bool window_was_in_front = false;
};

struct ProgramRecord {
  explicit ProgramRecord(url::Url base) : base_url(std::move(base)) {}

  const url::Url base_url;  // scheme, host and port of the start URL, path "/"

  TrayItems tray;  // empty until the tray is built

  std::mutex notification_lock;
  NotificationTarget notification;  // guarded by notification_lock

  // The main window was minimised on close because no tray host could bring it back; it
  // hides once one appears, unless the user took it back first. Main thread only.
  bool hide_when_tray_host_appears = false;
};

}  // namespace vt
