// What the window and its web-process extension say to each other.
#pragma once

#include <string_view>

namespace vt::shell::webext {

// Web process → window: a main-frame navigation was stopped before its request left; the
// window hands the address (the message's string parameter) to the system opener.
inline constexpr std::string_view open_external_message = "vtops-open-external";

// Web process → window: the page in the view got a frame of another origin than its main
// frame's (no parameters). Holds until the main frame's next document.
inline constexpr std::string_view foreign_frame_message = "vtops-foreign-frame";

// Web process → window: the extension guards the page (no parameters), sent when the page is
// made in the process, before any of its requests. A window that never hears it refuses what
// the extension would have judged.
inline constexpr std::string_view guard_ready_message = "vtops-guard-ready";

// Window → web process: whether no window of the program is shown (boolean parameter). The
// extension sets the web process's allocator pace (shell/linux/allocator_pace.hpp) by it.
inline constexpr std::string_view hidden_message = "vtops-hidden";

// The initialisation data of the extension: a{ss} with these keys.
inline constexpr std::string_view service_host_key = "service-host";
inline constexpr std::string_view default_service_host_key = "default-service-host";
inline constexpr std::string_view bare_service_domain_key = "bare-service-domain";

}  // namespace vt::shell::webext
