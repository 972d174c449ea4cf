// The platform-free half of the deep-link facility: the links of the program's own command
// line and of later launches, and their listeners. A backend adds only register_schemes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/facilities/deep_link.hpp"

namespace vt::shell {

class LaunchLinks : public DeepLink {
 public:
  LaunchLinks(std::vector<std::string> schemes, std::vector<std::string> own_args)
      : schemes_(std::move(schemes)), own_args_(std::move(own_args)) {}

  std::vector<std::string> start_links() const override;
  void handle_args(std::span<const std::string> args) override;
  void on_open_url(std::function<void(const std::string& payload)> listener) override;

 protected:
  const std::vector<std::string>& schemes() const { return schemes_; }

 private:
  std::vector<std::string> schemes_;
  std::vector<std::string> own_args_;
  std::vector<std::function<void(const std::string&)>> listeners_;
};

}  // namespace vt::shell
