// The release variant's values, written out. The unit tests that pin them link the release
// context data (tests/CMakeLists.txt), so a wrong derivation of host, start page or target
// from the build settings fails them, whatever the build tree was configured with.
#pragma once

#include <string_view>

namespace vt::release {

inline constexpr std::string_view start_url = "https://www.vantiro.example/operator";
inline constexpr std::string_view service_host = "www.vantiro.example";
inline constexpr std::string_view bare_service_domain = "vantiro.example";
inline constexpr std::string_view update_endpoint =
    "https://updates.vantiro.example/vantiro/desktop/latest.json";

// The target as the compiler sees it; the program's values come from CMake's view of it.
#if defined(__linux__)
inline constexpr std::string_view platform = "linux";
#endif
#if defined(__x86_64__)
inline constexpr std::string_view arch = "x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view arch = "aarch64";
#endif

}  // namespace vt::release
