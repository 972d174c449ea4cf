// Links of the program's scheme on the Linux desktop: a desktop entry that claims the
// x-scheme-handler types, made the default handler through GIO.
#pragma once

#include <string>
#include <vector>

#include "shell/deep_links.hpp"
#include "shell/linux/desktop_entry.hpp"

namespace vt::shell::gtk {

class GioDeepLink : public LaunchLinks {
 public:
  GioDeepLink(DesktopEntryInfo entry, std::vector<std::string> schemes,
              std::vector<std::string> own_args)
      : LaunchLinks(std::move(schemes), std::move(own_args)), entry_(std::move(entry)) {}

  std::expected<void, std::string> register_schemes() override;

 private:
  DesktopEntryInfo entry_;
};

}  // namespace vt::shell::gtk
