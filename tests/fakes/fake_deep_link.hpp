// A deep-link facility that keeps its links in memory and announces them like the real one.
#pragma once

#include <string>
#include <vector>

#include "shell/facilities/deep_link.hpp"
#include "support/json.hpp"

namespace vt::fakes {

class FakeDeepLink : public shell::DeepLink {
 public:
  std::vector<std::string> schemes{"vantiro-ops"};
  std::vector<std::string> own_args{"vantiro-ops"};
  int registrations = 0;
  bool fail_register = false;

  std::expected<void, std::string> register_schemes() override {
    ++registrations;
    if (fail_register) return std::unexpected(std::string("cannot claim the scheme"));
    return {};
  }
  std::vector<std::string> start_links() const override {
    if (auto link = shell::accepted_link(own_args, schemes)) return {*link};
    return {};
  }
  void handle_args(std::span<const std::string> args) override {
    if (auto link = shell::accepted_link(args, schemes)) announce(Json::array({*link}).dump());
  }
  void on_open_url(std::function<void(const std::string&)> listener) override {
    listeners.push_back(std::move(listener));
  }
  // Raises the link-opened event with any payload, as a desktop might.
  void announce(const std::string& payload) {
    for (auto& l : listeners)
      l(payload);
  }

  std::vector<std::function<void(const std::string&)>> listeners;
};

}  // namespace vt::fakes
