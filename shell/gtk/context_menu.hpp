// The web view's context menu: WebKit's menu cut down to what works in the program's one
// window (context_menu_rules.hpp), in German, with the program's own entry that hands a link
// to the user's browser.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string_view>

#include "shell/gtk/window_services.hpp"

namespace vt::shell::gtk {

// "Save image as": whether the image at the address may be saved now (the entry is offered
// only then), and what choosing the entry does (the window starts that one download).
struct ImageSaving {
  std::function<bool(std::string_view image)> may_save;
  std::function<void(std::string_view image)> save;
};

// Handles `view`'s context menus for as long as the view lives. Links go to
// `services.opener`; the inspector is offered (and the engine's developer extras turned on)
// only with `services.developer_tools`.
void install_context_menu(WebKitWebView* view, const WindowServices& services,
                          ImageSaving image_saving);

}  // namespace vt::shell::gtk
