// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications), spoken over GDBus without waiting on the main thread.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/facilities/notifier.hpp"
#include "shell/gtk/activation.hpp"
#include "shell/gtk/handle.hpp"

namespace vt::shell::gtk {

// How long the service has to answer a call. Servers answer at once; the bound leaves room for
// one that the bus starts on demand. Without it a server that owns the name but never replies
// would hold the page's call for GDBus's default of 25 seconds, per call.
inline constexpr std::chrono::seconds notification_answer_bound{10};

class DesktopNotifier : public Notifier {
 public:
  // A click's activation token (Desktop Notifications 1.2) goes to `activation` while the click
  // is handled.
  DesktopNotifier(std::string app_name, ActivationTokens* activation);
  ~DesktopNotifier() override;
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  void show(std::string_view title, std::string_view body, ShowDone done = {}) override;
  void show_with_action(std::string_view title, std::string_view body,
                        std::function<void()> clicked, ShowDone done = {}) override;
  void on_activated(std::function<void()> handler) override { activated_ = std::move(handler); }

 private:
  struct Sending;  // one notification on its way to the service

  // `clicked` empty: a click runs the handler of on_activated.
  void send(std::string_view title, std::string_view body, std::function<void()> clicked,
            ShowDone done);
  static void on_capabilities(GObject* source, GAsyncResult* result, gpointer data);
  static void on_notify(GObject* source, GAsyncResult* result, gpointer data);
  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* signal, GVariant* parameters, gpointer data);
  void clicked(guint32 id);

  std::string app_name_;
  ActivationTokens* activation_;
  std::function<void()> activated_;
  GObjectPtr<GDBusConnection> bus_;  // null: no session bus, `no_bus_` says why
  std::string no_bus_;
  guint subscription_ = 0;
  // Replies that arrive after the notifier is gone find this cancelled and touch nothing.
  GObjectPtr<GCancellable> alive_{g_cancellable_new()};
  // Shown notifications until they close, each with its own click handler (empty: the
  // window's), or a click would go nowhere.
  std::map<guint32, std::function<void()>> open_;
  // The token the server sends just before it reports a click, by notification.
  std::map<guint32, std::string> tokens_;
};

}  // namespace vt::shell::gtk
