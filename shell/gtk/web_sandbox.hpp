// WebKit's web-process sandbox: pages, and every frame in them, run in a bubblewrap
// container that sees only what WebKit mounts, so a renderer bug reached from a page does
// not reach the user's files.
#pragma once

#include <webkit2/webkit2.h>

#include <expected>
#include <optional>
#include <string>

namespace vt::shell::gtk {

// Whether the sandbox can start here: bubblewrap and xdg-dbus-proxy are on PATH, and a trial
// bubblewrap run with new namespaces succeeds (containers often forbid them). The error
// says what is missing.
std::expected<void, std::string> probe_web_sandbox();

// The probe on a thread of its own, started as early as possible so that its trial run
// overlaps the application's registration instead of delaying the first page. Where no
// thread can be made, the probe runs when its result is first asked for.
class SandboxProbe {
 public:
  SandboxProbe();
  ~SandboxProbe();  // waits for the probe
  SandboxProbe(const SandboxProbe&) = delete;
  SandboxProbe& operator=(const SandboxProbe&) = delete;

  const std::expected<void, std::string>& result();

 private:
  GThread* thread_ = nullptr;
  std::optional<std::expected<void, std::string>> result_;
};

// Turns the sandbox on for `context` when the probe passed, with `extension_dir` (may be
// empty) mounted read-only so that the web-process extension still loads in it; otherwise
// prints one note on stderr and starts without it. Call before the context's first view.
void enable_web_sandbox(WebKitWebContext* context, const std::string& extension_dir,
                        const std::expected<void, std::string>& usable);

}  // namespace vt::shell::gtk
