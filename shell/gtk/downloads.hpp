// Saving files the service's pages offer: a native save dialog, then the file written under a
// temporary name beside its target and renamed when whole; a notification when it is done.
// A file that took the chosen name after the dialog asked is never replaced: the download
// takes the next free name instead (shell/download_target.hpp). The partial files of the
// downloads under way are listed in the configuration folder, and what a crash left of them
// is removed at the next start.
// Which downloads may ask at all is the window's decision (WebWindow::admits_download); every
// other download is cancelled as it starts, before it has anywhere to write.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <filesystem>
#include <list>
#include <memory>
#include <string>

#include "shell/files/partial_downloads.hpp"
#include "shell/gtk/handle.hpp"
#include "shell/gtk/window_services.hpp"

namespace vt::shell::gtk {

class Downloads {
 public:
  Downloads(WebKitWebContext* context, WindowServices services);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  // Downloads that wait for their save dialog while another one is open; more are cancelled,
  // so a page cannot pile up questions.
  static constexpr std::size_t max_waiting = 4;

  struct Transfer;

 private:
  static void on_started(WebKitWebContext*, WebKitDownload*, gpointer);
  static gboolean on_decide_destination(WebKitDownload*, gchar*, gpointer);
  static void on_failed(WebKitDownload*, GError*, gpointer);
  static void on_finished(WebKitDownload*, gpointer);
  static void on_dialog_response(GtkNativeDialog*, gint, gpointer);

  void ask_next();
  void ask(Transfer& t);
  void complete(Transfer& t);
  void fail(Transfer& t, const std::string& reason);
  void forget(Transfer& t);

  WebKitWebContext* context_;
  WindowServices services_;
  PartialDownloads partials_;
  std::list<std::unique_ptr<Transfer>> transfers_;
  std::deque<Transfer*> waiting_;  // for the dialog, in order
  Transfer* asking_ = nullptr;     // the one whose dialog is open
};

}  // namespace vt::shell::gtk
