// The origin the program serves its own pages from; every user of it reads it from here.
#pragma once

#include <string_view>

namespace vt::shell {

inline constexpr std::string_view local_asset_scheme = "vantiro-ops-app";
inline constexpr std::string_view local_asset_host = "app.localhost";

}  // namespace vt::shell
