// Desktop notifications.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace vt::shell {

// The outcome of showing a notification: nothing, or the notification service's own text.
using ShowDone = std::function<void(std::expected<void, std::string>)>;

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Shows a notification without waiting for the service on the calling thread. `done`, when
  // given, gets the outcome on the main thread once the service has answered, or with an
  // error when it has not answered within a bounded time.
  virtual void show(std::string_view title, std::string_view body, ShowDone done = {}) = 0;
  // Shows a notification whose click runs `clicked` (on the main thread) instead of the
  // handler of on_activated: one that leads somewhere else than the window.
  virtual void show_with_action(std::string_view title, std::string_view body,
                                std::function<void()> clicked, ShowDone done = {}) = 0;
  // Called on the main thread when the user clicks a notification of this program.
  virtual void on_activated(std::function<void()> handler) = 0;
};

}  // namespace vt::shell
