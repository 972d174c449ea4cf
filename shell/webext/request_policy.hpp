// What decides the web process's document requests: the program supplies the rule, the
// extension applies it. Free of WebKit types, so the program's side stays platform-free.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vt::shell::webext {

enum class RequestDecision { send, open_external, refuse };

using RequestPolicy = std::function<RequestDecision(std::string_view uri)>;

// The window's settings, as the extension receives them at start.
struct GuardSettings {
  std::string service_host;
  std::string default_service_host;
  std::string bare_service_domain;
};

// Defined by the program that builds the extension module.
[[nodiscard]] RequestPolicy make_request_policy(const GuardSettings& settings);

}  // namespace vt::shell::webext
