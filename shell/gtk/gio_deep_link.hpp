// Links of the program's scheme on the Linux desktop: a desktop entry that claims the
// x-scheme-handler types, made the default handler through GIO.
#pragma once

#include <string>
#include <vector>

#include "shell/deep_links.hpp"
#include "shell/linux/desktop_entry.hpp"
#include "shell/runtime.hpp"

namespace vt::shell::gtk {

// Writes the desktop entry (when it changed) and makes it the default handler of each scheme
// not already ours, now, on the calling thread.
[[nodiscard]] std::expected<void, std::string> register_scheme_handler(
    const DesktopEntryInfo& entry, const std::vector<std::string>& schemes);

class GioDeepLink : public LaunchLinks {
 public:
  GioDeepLink(DesktopEntryInfo entry, std::vector<std::string> schemes,
              std::vector<std::string> own_args, AsyncRuntime& runtime)
      : LaunchLinks(std::move(schemes), std::move(own_args)),
        entry_(std::move(entry)),
        runtime_(runtime) {}

  // Checks (and where needed writes) the entry and the default handlers on a worker: GIO
  // reads every installed application's entry for it, and a first start writes and syncs
  // two files, none of which the page has to wait for. Its errors change nothing the
  // program does, so none is reported.
  std::expected<void, std::string> register_schemes() override;

 private:
  DesktopEntryInfo entry_;
  AsyncRuntime& runtime_;
};

}  // namespace vt::shell::gtk
