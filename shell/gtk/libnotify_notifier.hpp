// Desktop notifications through the freedesktop notification service (libnotify).
#pragma once

#include <libnotify/notify.h>

#include <functional>
#include <list>
#include <string>

#include "shell/facilities/notifier.hpp"
#include "shell/gtk/activation.hpp"
#include "shell/gtk/handle.hpp"

namespace vt::shell::gtk {

class LibnotifyNotifier : public Notifier {
 public:
  // A click's activation token (Desktop Notifications 1.2) goes to `activation` while the click
  // is handled.
  LibnotifyNotifier(const std::string& app_name, ActivationTokens* activation);
  ~LibnotifyNotifier() override;
  LibnotifyNotifier(const LibnotifyNotifier&) = delete;
  LibnotifyNotifier& operator=(const LibnotifyNotifier&) = delete;

  std::expected<void, std::string> show(std::string_view title, std::string_view body) override;
  std::expected<void, std::string> show_with_action(std::string_view title, std::string_view body,
                                                    std::function<void()> clicked) override;
  void on_activated(std::function<void()> handler) override { activated_ = std::move(handler); }

 private:
  static void on_default_action(NotifyNotification*, char*, gpointer);
  static void on_own_action(NotifyNotification*, char*, gpointer);
  // Shows `n`, whose default action is already set, and keeps it until it closes.
  std::expected<void, std::string> show_and_keep(GObjectPtr<NotifyNotification> n);
  static GObjectPtr<NotifyNotification> make(std::string_view title, std::string_view body);
  static void on_closed(NotifyNotification*, gpointer);
  void clicked(NotifyNotification* n, const std::function<void()>& handler);

  ActivationTokens* activation_;
  std::function<void()> activated_;
  // Shown notifications stay referenced until closed, or their click would go nowhere.
  std::list<GObjectPtr<NotifyNotification>> open_;
};

}  // namespace vt::shell::gtk
