/*
 * Sends each notification as two chained asynchronous D-Bus calls: `GetCapabilities` to learn
 * whether the body needs escaping, then `Notify`. A heap-allocated `Sending` travels through both
 * as the callback data, and the id in the final reply becomes the key in `open_`. From then on
 * `on_signal` matches the server's signals to that id, keeps an activation token if one comes, and
 * runs the click handler. Callbacks and signals hold plain pointers to the notifier, so its
 * destructor has to cancel the calls and drop the subscription.
 */
#include "shell/gtk/desktop_notifier.hpp"

namespace vt::shell::gtk {

namespace {

constexpr char kName[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
// GDBus takes its timeout as an int in milliseconds, so the bound of 10 seconds becomes 10000
// here. It applies to each of the two calls separately.
constexpr int kAnswerBoundMs =
    static_cast<int>(std::chrono::milliseconds(notification_answer_bound).count());

// The service's own text; a server that never answered gets one that says so.
std::string error_text(const GError* error) {
  if (!error) return "notification not shown";
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    return std::string(kName) + " did not answer within " +
           std::to_string(notification_answer_bound.count()) + " seconds";
  }
  return error->message;
}

bool cancelled(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// A server that renders markup in the body would turn a page's "<a href>" or "<img>" into
// links and pictures; what the page sends is text.
bool renders_markup(GVariant* capabilities) {
  GVariantIter* names = nullptr;
  // The "as" format allocates the iterator, hence the explicit free below; "&s" only borrows each
  // name from `capabilities`.
  g_variant_get(capabilities, "(as)", &names);
  bool markup = false;
  const gchar* name = nullptr;
  while (g_variant_iter_next(names, "&s", &name))
    markup |= g_str_equal(name, "body-markup");
  g_variant_iter_free(names);
  return markup;
}

}  // namespace

// Owns copies of the texts, because the caller's string views need not outlive `send`. One pending
// call holds it at a time, and each callback puts it in a unique_ptr first, so every early return
// frees it.
struct DesktopNotifier::Sending {
  DesktopNotifier* notifier;
  std::string title, body;
  std::function<void()> clicked;
  ShowDone done;

  void finish(std::expected<void, std::string> outcome) {
    if (done) done(std::move(outcome));
  }
};

// Connecting to the bus blocks, unlike the calls made later. On failure the object stays usable:
// `bus_` is null, nothing is subscribed, and `send` reports `no_bus_` for each notification.
DesktopNotifier::DesktopNotifier(std::string app_name, ActivationTokens* activation)
    : app_name_(std::move(app_name)), activation_(activation) {
  GError* raw = nullptr;
  bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr error(raw);
  if (!bus_) {
    no_bus_ = error ? error->message : "no session bus";
    return;
  }
  // Clicks, closes and activation tokens of every notification this program shows.
  subscription_ =
      g_dbus_connection_signal_subscribe(bus_.get(), kName, kInterface, nullptr, kPath, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
}

DesktopNotifier::~DesktopNotifier() {
  // Pending callbacks still run later with a `Sending` whose `notifier` pointer dangles, so they
  // must test for cancellation before using it. Their `done` is then dropped without being called.
  g_cancellable_cancel(alive_.get());
  if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void DesktopNotifier::show(std::string_view title, std::string_view body, ShowDone done) {
  send(title, body, {}, std::move(done));
}

void DesktopNotifier::show_with_action(std::string_view title, std::string_view body,
                                       std::function<void()> clicked, ShowDone done) {
  send(title, body, std::move(clicked), std::move(done));
}

void DesktopNotifier::send(std::string_view title, std::string_view body,
                           std::function<void()> clicked, ShowDone done) {
  // Here `done` runs before `send` returns; on the other paths it runs later, from a callback.
  if (!bus_) {
    if (done) done(std::unexpected(no_bus_));
    return;
  }
  // The capabilities are asked each time: the server may have been replaced since.
  auto* sending =
      new Sending{this, std::string(title), std::string(body), std::move(clicked), std::move(done)};
  g_dbus_connection_call(bus_.get(), kName, kPath, kInterface, "GetCapabilities", nullptr,
                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kAnswerBoundMs,
                         alive_.get(), on_capabilities, sending);
}

void DesktopNotifier::on_capabilities(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Sending> sending(static_cast<Sending*>(data));
  GError* raw = nullptr;
  GVariantPtr capabilities(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
  GErrorPtr error(raw);
  if (cancelled(error.get())) return;  // the notifier is gone
  if (!capabilities) return sending->finish(std::unexpected(error_text(error.get())));

  std::string body = std::move(sending->body);
  // For a server that lists "body-markup", "<b>" is sent as "&lt;b&gt;" and so shows as typed.
  // Other servers get the raw text, since they would display the entities themselves. The title is
  // not escaped in either case.
  if (renders_markup(capabilities.get())) {
    GCharPtr escaped(g_markup_escape_text(body.data(), static_cast<gssize>(body.size())));
    body = escaped.get();
  }
  DesktopNotifier* self = sending->notifier;
  // The body click of most notification servers is the "default" action.
  const gchar* actions[] = {"default", "Öffnen", nullptr};
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (const gchar* entry = g_get_prgname())
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(entry));
  // The 0 asks for a new notification rather than replacing one, and -1 leaves the display time to
  // the server. Building the tuple consumes `hints`, so the builder needs no clearing, and the
  // call below takes over the floating `arguments`.
  GVariant* arguments =
      g_variant_new("(susss^asa{sv}i)", self->app_name_.c_str(), guint32{0}, "",
                    sending->title.c_str(), body.c_str(), actions, &hints, gint32{-1});
  // `release` hands the `Sending` on to `on_notify`; keeping it here would free it while the call
  // is pending.
  g_dbus_connection_call(self->bus_.get(), kName, kPath, kInterface, "Notify", arguments,
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kAnswerBoundMs,
                         self->alive_.get(), on_notify, sending.release());
}

void DesktopNotifier::on_notify(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Sending> sending(static_cast<Sending*>(data));
  GError* raw = nullptr;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
  GErrorPtr error(raw);
  if (cancelled(error.get())) return;
  if (!reply) return sending->finish(std::unexpected(error_text(error.get())));
  guint32 id = 0;
  g_variant_get(reply.get(), "(u)", &id);
  // An empty handler is stored as well: the entry itself marks the notification as ours and still
  // open, and `clicked` then falls back to `activated_`.
  sending->notifier->open_[id] = std::move(sending->clicked);
  sending->finish({});
}

void DesktopNotifier::on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar* signal, GVariant* parameters, gpointer data) {
  auto* self = static_cast<DesktopNotifier*>(data);
  guint32 id = 0;
  const gchar* text = nullptr;
  // The type is checked before unpacking in each branch, because `g_variant_get` requires the
  // value to match its format string.
  if (g_str_equal(signal, "ActivationToken") &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    g_variant_get(parameters, "(u&s)", &id, &text);
    // Signals can also concern other programs' notifications; tokens are kept only for ids in
    // `open_`, so the map does not fill with foreign ones.
    if (self->open_.contains(id) && *text) self->tokens_[id] = text;
  } else if (g_str_equal(signal, "ActionInvoked") &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    g_variant_get(parameters, "(u&s)", &id, &text);
    if (g_str_equal(text, "default")) self->clicked(id);
    // A token serves one click. It is erased only after `clicked` has had the chance to copy it.
    self->tokens_.erase(id);
  } else if (g_str_equal(signal, "NotificationClosed") &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    g_variant_get(parameters, "(uu)", &id, nullptr);
    self->open_.erase(id);
    self->tokens_.erase(id);
  }
}

void DesktopNotifier::clicked(guint32 id) {
  auto open = open_.find(id);
  if (open == open_.end()) return;  // another program's notification, or one already closed
  // A copy: the handler may show or close notifications and so change `open_`.
  std::function<void()> handler = open->second ? open->second : activated_;
  if (!handler) return;
  std::optional<std::string> token;
  if (auto t = tokens_.find(id); t != tokens_.end()) token = t->second;
  if (!activation_) return handler();
  // The scope lasts until the function returns, so the token is on offer exactly while the handler
  // runs. Without a received token it is opened with an empty optional.
  ActivationTokens::Scope scope(*activation_, std::move(token));
  handler();
}

}  // namespace vt::shell::gtk
