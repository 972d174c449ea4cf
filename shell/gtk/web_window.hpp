// A GTK window holding one WebKit web view: the Linux form of a program window.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/command.hpp"
#include "shell/crash_budget.hpp"
#include "shell/download_passes.hpp"
#include "shell/facilities/window.hpp"
#include "shell/gtk/network_process_watch.hpp"
#include "shell/gtk/window_services.hpp"
#include "shell/print_gate.hpp"
#include "shell/window_rules.hpp"

namespace vt::shell::gtk {

class WebWindow : public Window {
 public:
  // Builds the window, still hidden, and starts loading options.url. The page's command
  // calls go to `calls` (which must outlive the window); nullptr gives the page no bridge.
  WebWindow(GtkApplication* app, WebKitWebContext* context, WindowOptions options,
            const PageCallHandler* calls, const WindowServices& services);
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  std::string_view label() const override { return label_; }
  // Showing a window whose page was stopped after crashing again and again (the tray's
  // "open", a second launch) tries the page once more.
  std::expected<void, std::string> show() override;
  std::expected<void, std::string> hide() override;
  std::expected<void, std::string> minimize() override;
  std::expected<void, std::string> unminimize() override;
  std::expected<void, std::string> set_focus() override;
  std::expected<bool, std::string> is_focused() const override;
  std::expected<bool, std::string> is_visible() const override;
  std::expected<std::string, std::string> title() const override;
  std::expected<std::pair<int, int>, std::string> inner_size() const override;
  // A load the program asks for: a pending reload after a crash gives way to it, and a
  // stopped page is tried again (CrashBudget::retried).
  std::expected<void, std::string> navigate(const url::Url& url) override;
  std::expected<void, std::string> set_badge(std::optional<std::uint32_t> count) override;
  void on_event(std::function<void(WindowEvent&)> handler) override;

  // The window showing `view`, nullptr for another view or one whose window is gone.
  static WebWindow* of(WebKitWebView* view);

  // Whether a download that just started for `uri` may ask where to save it: one this window
  // let through at its response, one the user chose in the window's menu, or one the page
  // itself started (window rules, may_download).
  [[nodiscard]] bool admits_download(std::string_view uri);

  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }
  bool destroyed() const { return window_ == nullptr; }

  // Where a call of the main frame's document comes from: the address the committed document
  // was loaded from (the view's own URI runs ahead of it while a new load is under way) and
  // `current`, the address the document showed when it called.
  // The last answer is kept until the address or the committed document changes: a page
  // makes many calls from one address.
  const PageOrigin& origin(std::string_view current);

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer);
  static gboolean on_tls_errors(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags,
                                gpointer);
  static gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer);
  static gboolean on_reload_timer(gpointer);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer);
  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer);
  static void on_destroy(GtkWidget*, gpointer);

  void emit(WindowEvent& event);
  // Loads `url` for the window itself (the offline or stopped page, a return): no retry.
  void load(const url::Url& url);
  void cancel_reload();
  // The stopped page, returning to the address the window showed.
  void stop_page();
  // A new page process for the page the window shows; costs nothing of the crash budget.
  void restart_page();
  void let_download_through(std::string_view uri);
  // "Save image as": offered when the page itself may save the image; chosen, that one
  // download is let through.
  [[nodiscard]] bool may_save_image(std::string_view image) const;
  void save_image(std::string_view image);
  // Whether the page's own print() may open the dialog now (PrintGate).
  [[nodiscard]] bool page_may_print() const;
  void print_dialog_closed(bool printed);
  static gboolean on_input(GtkWidget*, GdkEvent*, gpointer);
  // The navigation handler's open_external: the address goes to the system opener (a
  // failure is dropped) and the window stays where it is.
  void hand_out(const url::Url& url);
  bool may_download_now(DownloadRequest request) const;
  // Whether the page's process runs the extension; says once on stderr when it does not.
  bool guarded();

  std::string label_;
  NavigationHandler navigation_handler_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool offline_fallback_ = false;
  CrashBudget crash_budget_;
  guint reload_timer_ = 0;              // a reload after a crash, waiting for its delay
  std::optional<url::Url> stopped_at_;  // the stopped page is shown; it returns here
  // The network process ending cuts the page off: the page starts over in a new process.
  NetworkProcessWatch network_watch_{[this] { restart_page(); }};
  WindowServices services_;
  std::optional<url::Url> committed_;     // where the main frame's document was loaded from
  std::optional<url::Url> program_load_;  // the latest load the program itself asked for
  url::Url first_page_;                   // the service whose pages may save files
  bool foreign_frames_ = false;           // the committed document holds a foreign frame
  // The web process's extension said it guards the page; until then the window refuses what
  // the extension would have judged (main-frame pages, downloads).
  bool guarded_ = false;
  bool told_unguarded_ = false;     // said so on stderr once
  DownloadPasses download_passes_;  // see admits_download()
  PrintGate print_gate_;
  std::uint64_t inputs_ = 0;  // key and button presses in the window, for print_gate_
  // This window while it lives, for callbacks that may outlast it (a print dialog's loop).
  std::shared_ptr<WebWindow*> self_ = std::make_shared<WebWindow*>(this);
  std::optional<std::pair<std::string, PageOrigin>> last_origin_;  // see origin()
  std::vector<std::function<void(WindowEvent&)>> handlers_;
  int last_x_ = -1, last_y_ = -1, last_width_ = -1, last_height_ = -1;  // last configure
};

}  // namespace vt::shell::gtk
