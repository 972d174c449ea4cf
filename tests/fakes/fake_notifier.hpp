// A notification service that records what it was asked to show.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/facilities/notifier.hpp"

namespace vt::fakes {

class FakeNotifier : public shell::Notifier {
 public:
  struct Shown {
    std::string title;
    std::string body;
  };
  std::vector<Shown> shown;
  // Non-empty: show() fails with this text, as the desktop's service reports one.
  std::string fail;
  std::vector<std::function<void()>> activation_handlers;

  std::expected<void, std::string> show(std::string_view title, std::string_view body) override {
    if (!fail.empty()) return std::unexpected(fail);
    shown.push_back({std::string(title), std::string(body)});
    return {};
  }
  std::expected<void, std::string> show_with_action(std::string_view title, std::string_view body,
                                                    std::function<void()> clicked) override {
    if (auto shown_now = show(title, body); !shown_now) return shown_now;
    actions.push_back(std::move(clicked));
    return {};
  }
  std::vector<std::function<void()>> actions;  // of show_with_action, in order
  void on_activated(std::function<void()> handler) override {
    activation_handlers.push_back(std::move(handler));
  }

  // The user clicks a notification.
  void click() {
    for (auto& h : activation_handlers)
      h();
  }
};

}  // namespace vt::fakes
