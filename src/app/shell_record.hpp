// The program's one shared application record, kept in the state registry.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>

#include "url/url.hpp"

namespace vt {

// The click-through address of the most recent notification and when it was shown.
struct NotificationTarget {
  std::optional<url::Url> target;
  std::optional<std::chrono::steady_clock::time_point> shown_at;
  bool window_was_in_front = false;
};

struct Shell {
  explicit Shell(url::Url base) : base_url(std::move(base)) {}

  const url::Url base_url;  // scheme, host and port of the start URL, path "/"

  std::mutex notification_lock;
  NotificationTarget notification;  // guarded by notification_lock
};

}  // namespace vt
