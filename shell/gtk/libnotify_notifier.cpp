#include "shell/gtk/libnotify_notifier.hpp"

#include "shell/gtk/handle.hpp"

namespace vt::shell::gtk {

LibnotifyNotifier::LibnotifyNotifier(const std::string& app_name) {
  notify_init(app_name.c_str());
}

LibnotifyNotifier::~LibnotifyNotifier() {
  for (const auto& n : open_)
    g_signal_handlers_disconnect_by_data(n.get(), this);
  open_.clear();
  notify_uninit();
}

std::expected<void, std::string> LibnotifyNotifier::show(std::string_view title,
                                                         std::string_view body) {
  const std::string t(title), b(body);
  GObjectPtr<NotifyNotification> n(notify_notification_new(t.c_str(), b.c_str(), nullptr));
  // The body click of most notification servers is the "default" action.
  notify_notification_add_action(n.get(), "default", "Öffnen", on_default_action, this, nullptr);
  notify_notification_set_hint(n.get(), "desktop-entry", g_variant_new_string(g_get_prgname()));
  GError* raw = nullptr;
  if (!notify_notification_show(n.get(), &raw)) return error_value(raw, "notification not shown");
  g_signal_connect(n.get(), "closed", G_CALLBACK(on_closed), this);
  open_.push_back(std::move(n));
  return {};
}

void LibnotifyNotifier::on_default_action(NotifyNotification*, char*, gpointer data) {
  auto* self = static_cast<LibnotifyNotifier*>(data);
  if (self->activated_) self->activated_();
}

void LibnotifyNotifier::on_closed(NotifyNotification* n, gpointer data) {
  auto* self = static_cast<LibnotifyNotifier*>(data);
  g_signal_handlers_disconnect_by_data(n, self);
  self->open_.remove_if([n](const auto& open) { return open.get() == n; });
}

}  // namespace vt::shell::gtk
