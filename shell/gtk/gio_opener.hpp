// The system opener: the desktop's default handler for an address, through GIO.
#pragma once

#include "shell/facilities/opener.hpp"

namespace vt::shell::gtk {

class GioOpener : public SystemOpener {
 public:
  // Hands the address to its default handler as one argument; no shell is involved.
  std::expected<void, std::string> open_url(std::string_view url) override;
};

}  // namespace vt::shell::gtk
