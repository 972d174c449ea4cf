/*
 * Claims URL schemes by writing a desktop entry and then naming it the default application for
 * each scheme's type. The entry has to be on disk before GIO can load it. Both steps compare
 * first, so a repeated run with nothing changed writes nothing.
 */
#include "shell/gtk/gio_deep_link.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "files/atomic_file.hpp"
#include "shell/gtk/handle.hpp"

namespace vt::shell::gtk {

std::expected<void, std::string> register_scheme_handler(const DesktopEntryInfo& entry,
                                                         const std::vector<std::string>& schemes) {
  const auto path = entry.applications_dir / entry.desktop_id;
  const std::string text = desktop_entry_text(entry, schemes);
  // Rewrite only when something changed (the program moved, say).
  auto existing = read_file(path);
  // A failed read and an absent file both count as changed and lead to a write.
  if (!existing || !*existing || **existing != text) {
    if (auto written = write_file_atomically(path, text, 0644); !written) {
      return std::unexpected(written.error());
    }
  }
  GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(path.c_str()));
  if (!info) return std::unexpected("cannot load " + path.string());
  for (const auto& s : schemes) {
    const std::string type = "x-scheme-handler/" + s;
    // Already ours: leave mimeapps.list alone rather than rewrite it at every start.
    GObjectPtr<GAppInfo> current(g_app_info_get_default_for_type(type.c_str(), FALSE));
    if (current && g_app_info_equal(current.get(), G_APP_INFO(info.get()))) continue;
    GError* raw = nullptr;
    // A failure here ends the loop: schemes claimed earlier stay claimed, later ones are not
    // tried.
    if (!g_app_info_set_as_default_for_type(G_APP_INFO(info.get()), type.c_str(), &raw)) {
      return std::unexpected(error_value(raw, "cannot claim ").error() + type);
    }
  }
  return {};
}

std::expected<void, std::string> GioDeepLink::register_schemes() {
  // The task holds its own copies of the entry and the schemes, so it does not need this object to
  // outlive it.
  runtime_.spawn([entry = entry_, schemes = schemes()] {
    [[maybe_unused]] auto done = register_scheme_handler(entry, schemes);
  });
  return {};
}

}  // namespace vt::shell::gtk
