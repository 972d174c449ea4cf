// Serves the embedded assets to the web view under the local asset scheme and host.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/context/assets.hpp"

namespace vt::shell::gtk {

// Registers the scheme on `context` as a secure scheme answering from `assets`.
// `assets` must outlive the context.
void register_local_scheme(WebKitWebContext* context, const AssetTable* assets);

}  // namespace vt::shell::gtk
