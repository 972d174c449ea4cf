// Start at login kept in memory, with switches for failures.
#pragma once

#include <string>

#include "shell/facilities/autostart.hpp"

namespace vt::fakes {

// Both changes go through one helper that writes the public flag the query reads back, so a test
// can preset or inspect the state directly.
class FakeAutostart : public shell::Autostart {
 public:
  bool enabled = false;
  bool fail_query = false;
  bool fail_change = false;

  std::expected<bool, std::string> is_enabled() const override {
    if (fail_query) return std::unexpected(std::string("autostart entry unreadable"));
    return enabled;
  }
  std::expected<void, std::string> enable() override { return change(true); }
  std::expected<void, std::string> disable() override { return change(false); }

 private:
  std::expected<void, std::string> change(bool on) {
    // Checked before the write, so a refused enable() or disable() leaves `enabled` as it was.
    if (fail_change) return std::unexpected(std::string("autostart entry not writable"));
    enabled = on;
    return {};
  }
};

}  // namespace vt::fakes
