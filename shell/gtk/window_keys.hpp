// The keys and mouse input every browser window answers: page zoom (Ctrl with +, = or -, Ctrl+0,
// Ctrl with the wheel), reload (F5, Ctrl+R; with the cache bypassed: Ctrl+Shift+R, Ctrl+F5),
// back and forward (Alt+Left/Right, the mouse's side buttons), find (Ctrl+F) and print
// (Ctrl+P). The window takes these before the page sees them; every other key reaches the page
// as before, so typing in the page's fields is unchanged.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>
#include <string>

#include "shell/gtk/find_bar.hpp"

namespace vt::shell::gtk {

enum class WindowKey {
  zoom_in,
  zoom_out,
  zoom_reset,
  reload,
  reload_bypassing_cache,
  back,
  forward,
  find,
  print,
};

// What a key press asks of the window: `keyval` as the keyboard layout gives it, `state` the
// event's modifier state. nullopt: the key belongs to the page.
[[nodiscard]] std::optional<WindowKey> window_key(guint keyval, guint state);

// Answers the keys on `window` and the mouse on `view`, which shows the window's page. The
// page zoom is kept in `config_dir` (empty: not kept) for the window `label`. The window owns
// what this sets up.
void install_window_keys(GtkWindow* window, WebKitWebView* view, FindBar* find_bar,
                         const std::filesystem::path& config_dir, std::string label);

}  // namespace vt::shell::gtk
