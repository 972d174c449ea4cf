// Starting the program when the user logs in.
#pragma once

#include <expected>
#include <string>

namespace vt::shell {

class Autostart {
 public:
  virtual ~Autostart() = default;
  [[nodiscard]] virtual std::expected<bool, std::string> is_enabled() const = 0;
  virtual std::expected<void, std::string> enable() = 0;
  virtual std::expected<void, std::string> disable() = 0;
};

}  // namespace vt::shell
