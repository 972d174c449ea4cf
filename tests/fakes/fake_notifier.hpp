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

  // Answers at once, as a service on the bus answers a moment later.
  void show(std::string_view title, std::string_view body, shell::ShowDone done = {}) override {
    auto outcome = record(title, body);
    if (done) done(std::move(outcome));
  }
  void show_with_action(std::string_view title, std::string_view body,
                        std::function<void()> clicked, shell::ShowDone done = {}) override {
    auto outcome = record(title, body);
    if (outcome) actions.push_back(std::move(clicked));
    if (done) done(std::move(outcome));
  }
  std::vector<std::function<void()>> actions;  // of show_with_action, in order
  void on_activated(std::function<void()> handler) override {
    activation_handlers.push_back(std::move(handler));
  }

  std::expected<void, std::string> record(std::string_view title, std::string_view body) {
    if (!fail.empty()) return std::unexpected(fail);
    shown.push_back({std::string(title), std::string(body)});
    return {};
  }

  // The user clicks a notification.
  void click() {
    for (auto& h : activation_handlers)
      h();
  }
};

}  // namespace vt::fakes
