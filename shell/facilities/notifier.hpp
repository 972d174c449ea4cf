// Desktop notifications.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace vt::shell {

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Shows a notification; the error is the notification service's own text.
  virtual std::expected<void, std::string> show(std::string_view title, std::string_view body) = 0;
  // Shows a notification whose click runs `clicked` (on the main thread) instead of the
  // handler of on_activated: one that leads somewhere else than the window.
  virtual std::expected<void, std::string> show_with_action(std::string_view title,
                                                            std::string_view body,
                                                            std::function<void()> clicked) = 0;
  // Called on the main thread when the user clicks a notification of this program.
  virtual void on_activated(std::function<void()> handler) = 0;
};

}  // namespace vt::shell
