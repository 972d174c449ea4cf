#include "shell/gtk/gio_deep_link.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "files/atomic_file.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/linux/xdg_autostart.hpp"
#include "support/json.hpp"

namespace vt::shell::gtk {

std::string desktop_entry_text(const DesktopEntryInfo& entry,
                               const std::vector<std::string>& schemes) {
  std::string mime;
  for (const auto& s : schemes)
    mime += "x-scheme-handler/" + s + ";";
  // "%u" is a field code, so it is appended after the quoted program, not escaped with it.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.4\n"
         "Name=" +
         desktop_string_value(entry.name) + "\n" + "Exec=" + desktop_exec_value(entry.program, {}) +
         " %u\n" + "TryExec=" + desktop_string_value(entry.program) + "\n" +
         "Terminal=false\n"
         "NoDisplay=true\n"
         "MimeType=" +
         mime + "\n";
}

GioDeepLink::GioDeepLink(DesktopEntryInfo entry, std::vector<std::string> schemes,
                         std::vector<std::string> own_args)
    : entry_(std::move(entry)), schemes_(std::move(schemes)), own_args_(std::move(own_args)) {
  current_ = accepted_link(own_args_, schemes_);
}

std::expected<void, std::string> GioDeepLink::register_schemes() {
  const auto path = entry_.applications_dir / entry_.desktop_id;
  const std::string text = desktop_entry_text(entry_, schemes_);
  // Rewrite only when something changed (the program moved, say).
  auto existing = read_file(path);
  if (!existing || !*existing || **existing != text) {
    if (auto written = write_file_atomically(path, text, 0644); !written) {
      return std::unexpected(written.error());
    }
  }
  GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(path.c_str()));
  if (!info) return std::unexpected("cannot load " + path.string());
  for (const auto& s : schemes_) {
    const std::string type = "x-scheme-handler/" + s;
    // Already ours: leave mimeapps.list alone rather than rewrite it at every start.
    GObjectPtr<GAppInfo> current(g_app_info_get_default_for_type(type.c_str(), FALSE));
    if (current && g_app_info_equal(current.get(), G_APP_INFO(info.get()))) continue;
    GError* raw = nullptr;
    if (!g_app_info_set_as_default_for_type(G_APP_INFO(info.get()), type.c_str(), &raw)) {
      GErrorPtr error(raw);
      return std::unexpected(std::string(error ? error->message : "cannot claim ") + type);
    }
  }
  return {};
}

std::vector<std::string> GioDeepLink::start_links() const {
  if (auto link = accepted_link(own_args_, schemes_)) return {*link};
  return {};
}

void GioDeepLink::handle_args(std::span<const std::string> args) {
  auto link = accepted_link(args, schemes_);
  if (!link) return;
  current_ = *link;
  const std::string payload = Json::array({*link}).dump();
  for (auto& listener : listeners_)
    listener(payload);
}

void GioDeepLink::on_open_url(std::function<void(const std::string& payload)> listener) {
  listeners_.push_back(std::move(listener));
}

}  // namespace vt::shell::gtk
