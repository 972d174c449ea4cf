/*
 * Copies the address because GIO needs a null-terminated string, and turns a failed launch into
 * the returned error text.
 */
#include "shell/gtk/gio_opener.hpp"

#include <gio/gio.h>

#include "shell/gtk/handle.hpp"

namespace vt::shell::gtk {

std::expected<void, std::string> GioOpener::open_url(std::string_view url) {
  const std::string text(url);
  GError* raw = nullptr;
  if (g_app_info_launch_default_for_uri(text.c_str(), nullptr, &raw)) return {};
  return error_value(raw, "no handler for this address");
}

}  // namespace vt::shell::gtk
