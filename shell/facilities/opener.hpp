// Opening an address with the desktop's default handler for it.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vt::shell {

class SystemOpener {
 public:
  virtual ~SystemOpener() = default;
  virtual std::expected<void, std::string> open_url(std::string_view url) = 0;
};

}  // namespace vt::shell
