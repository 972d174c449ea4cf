/*
 * Shows desktop notifications and brings their clicks back into the program. Both show methods
 * build a notification with make(), attach the "default" action and pass it to show_and_keep(),
 * which holds it in open_ until its "closed" signal arrives. The two action callbacks meet in
 * clicked(), which runs the handler while the activation token is in scope.
 */
#include "shell/gtk/libnotify_notifier.hpp"

#include "shell/gtk/handle.hpp"

namespace vt::shell::gtk {

LibnotifyNotifier::LibnotifyNotifier(const std::string& app_name, ActivationTokens* activation)
    : activation_(activation) {
  notify_init(app_name.c_str());
}

// Disconnecting comes before the release: a notification that something else still references
// would otherwise call on_closed with a dead notifier.
LibnotifyNotifier::~LibnotifyNotifier() {
  for (const auto& n : open_)
    g_signal_handlers_disconnect_by_data(n.get(), this);
  open_.clear();
  notify_uninit();
}

namespace {

// A notification's own click handler, with the notifier that showed it.
struct OwnAction {
  LibnotifyNotifier* notifier;
  std::function<void()> handler;
};

// A server that renders markup in the body would turn a page's "<a href>" or "<img>" into
// links and pictures; what the page sends is text.
bool server_renders_markup() {
  GStringListPtr caps(notify_get_server_caps());
  for (GList* c = caps.get(); c; c = c->next) {
    if (g_strcmp0(static_cast<const char*>(c->data), "body-markup") == 0) return true;
  }
  return false;
}

// A server without markup would show the escapes literally, so the text is escaped only where
// markup is rendered.
std::string as_text(std::string_view body) {
  if (!server_renders_markup()) return std::string(body);
  // The length is passed because a string_view need not end in a null byte.
  GCharPtr escaped(g_markup_escape_text(body.data(), static_cast<gssize>(body.size())));
  return std::string(escaped.get());
}

}  // namespace

GObjectPtr<NotifyNotification> LibnotifyNotifier::make(std::string_view title,
                                                       std::string_view body) {
  const std::string t(title), b = as_text(body);
  GObjectPtr<NotifyNotification> n(notify_notification_new(t.c_str(), b.c_str(), nullptr));
  notify_notification_set_hint(n.get(), "desktop-entry", g_variant_new_string(g_get_prgname()));
  return n;
}

std::expected<void, std::string> LibnotifyNotifier::show(std::string_view title,
                                                         std::string_view body) {
  GObjectPtr<NotifyNotification> n = make(title, body);
  // The body click of most notification servers is the "default" action.
  notify_notification_add_action(n.get(), "default", "Öffnen", on_default_action, this, nullptr);
  return show_and_keep(std::move(n));
}

std::expected<void, std::string> LibnotifyNotifier::show_with_action(
    std::string_view title, std::string_view body, std::function<void()> clicked) {
  GObjectPtr<NotifyNotification> n = make(title, body);
  // The OwnAction belongs to the notification: libnotify runs the deleter when it drops the
  // action, so the handler lives as long as a click can need it.
  notify_notification_add_action(n.get(), "default", "Öffnen", on_own_action,
                                 new OwnAction{this, std::move(clicked)},
                                 [](gpointer data) { delete static_cast<OwnAction*>(data); });
  return show_and_keep(std::move(n));
}

std::expected<void, std::string> LibnotifyNotifier::show_and_keep(
    GObjectPtr<NotifyNotification> n) {
  GError* raw = nullptr;
  // A notification that fails to show never enters open_; its reference goes when this returns.
  if (!notify_notification_show(n.get(), &raw)) return error_value(raw, "notification not shown");
  g_signal_connect(n.get(), "closed", G_CALLBACK(on_closed), this);
  open_.push_back(std::move(n));
  return {};
}

void LibnotifyNotifier::clicked(NotifyNotification* n, const std::function<void()>& handler) {
  if (!handler) return;
  if (!activation_) {
    handler();
    return;
  }
  // The server sends the token just before the action; libnotify holds it while the action
  // is handled.
  const char* token = notify_notification_get_activation_token(n);
  // A null or empty token becomes nullopt. The scope ends after the handler returns, so the
  // handler has to use the token before then.
  ActivationTokens::Scope scope(*activation_,
                                token && *token ? std::optional<std::string>(token) : std::nullopt);
  handler();
}

void LibnotifyNotifier::on_default_action(NotifyNotification* n, char*, gpointer data) {
  auto* self = static_cast<LibnotifyNotifier*>(data);
  self->clicked(n, self->activated_);
}

void LibnotifyNotifier::on_own_action(NotifyNotification* n, char*, gpointer data) {
  auto* own = static_cast<OwnAction*>(data);
  own->notifier->clicked(n, own->handler);
}

// GLib holds a reference to the notification while it emits the signal, so dropping the one in
// open_ does not free it under this callback.
void LibnotifyNotifier::on_closed(NotifyNotification* n, gpointer data) {
  auto* self = static_cast<LibnotifyNotifier*>(data);
  g_signal_handlers_disconnect_by_data(n, self);
  self->open_.remove_if([n](const auto& open) { return open.get() == n; });
}

}  // namespace vt::shell::gtk
