// A system opener that records the addresses it is handed.
#pragma once

#include <string>
#include <vector>

#include "shell/facilities/opener.hpp"

namespace vt::fakes {

class FakeOpener : public shell::SystemOpener {
 public:
  std::vector<std::string> opened;
  bool fail = false;

  std::expected<void, std::string> open_url(std::string_view url) override {
    opened.emplace_back(url);
    if (fail) return std::unexpected(std::string("Operation not supported"));
    return {};
  }
};

}  // namespace vt::fakes
