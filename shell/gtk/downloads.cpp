#include "shell/gtk/downloads.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string_view>

#include "files/atomic_file.hpp"
#include "shell/download_name.hpp"
#include "shell/download_target.hpp"
#include "shell/gtk/web_window.hpp"

namespace vt::shell::gtk {

namespace fs = std::filesystem;

struct Downloads::Transfer {
  Downloads* owner = nullptr;
  GObjectPtr<WebKitDownload> download;
  std::string name;  // the suggested name, made safe
  GObjectPtr<GtkFileChooserNative> dialog;
  fs::path target;  // chosen by the user
  // The file that was at the target when the user chose it: the save dialog asked about that
  // one, and only that one may be replaced.
  std::optional<FileIdentity> agreed;
  fs::path partial;       // where the engine writes until the file is whole
  bool declined = false;  // the user cancelled, or the download was never allowed
  bool failed = false;
};

namespace {

// The user's download folder, or home where the desktop names none.
std::string download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (folder && g_file_test(folder, G_FILE_TEST_IS_DIR)) return folder;
  return g_get_home_dir();
}

// WebKitGTK writes a download under its destination's name with this ending added, and gives it
// the destination's name once it is whole.
constexpr std::string_view engine_partial_ending = ".wkdownload";

// A name of our own in the chosen folder, so the user's name never shows half a file.
fs::path partial_path(const fs::path& target) {
  std::random_device random;
  const std::uint64_t bits = (std::uint64_t{random()} << 32) | random();
  return target.parent_path() / partial_download_name(bits);
}

fs::path partial_list_file(const WindowServices& services) {
  if (services.config_dir.empty()) return {};
  return services.config_dir / std::string(partial_downloads_file_name);
}

void log_list_problem(const std::expected<void, std::string>& result) {
  if (!result) {
    std::fprintf(stderr, "Vantiro Ops: partial downloads not listed: %s\n", result.error().c_str());
  }
}

void remove_quietly(const fs::path& path) {
  if (path.empty()) return;
  std::error_code ignored;
  fs::remove(path, ignored);
}

// Claims the decision and names no destination: the engine has nowhere to write while the
// cancellation takes effect.
gboolean refuse_destination(WebKitDownload*, gchar*, gpointer) {
  return TRUE;
}

}  // namespace

Downloads::Downloads(WebKitWebContext* context, WindowServices services)
    : context_(context), services_(std::move(services)), partials_(partial_list_file(services_)) {
  // Before any download of this run has a partial file of its own.
  if (const fs::path list = partial_list_file(services_); !list.empty()) {
    const std::string_view endings[] = {engine_partial_ending};
    for (const std::string& problem : remove_left_partials(list, endings).problems)
      std::fprintf(stderr, "Vantiro Ops: partial downloads: %s\n", problem.c_str());
  }
  g_signal_connect(context_, "download-started", G_CALLBACK(on_started), this);
}

Downloads::~Downloads() {
  g_signal_handlers_disconnect_by_data(context_, this);
  for (auto& t : transfers_) {
    g_signal_handlers_disconnect_by_data(t->download.get(), t.get());
    if (t->dialog) g_signal_handlers_disconnect_by_data(t->dialog.get(), t.get());
  }
}

void Downloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<Downloads*>(data);
  WebWindow* window = WebWindow::of(webkit_download_get_web_view(download));
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (!window || !uri || !window->admits_download(uri)) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(refuse_destination), nullptr);
    webkit_download_cancel(download);
    return;
  }
  auto transfer = std::make_unique<Transfer>();
  transfer->owner = self;
  transfer->download.reset(WEBKIT_DOWNLOAD(g_object_ref(download)));
  Transfer* t = transfer.get();
  self->transfers_.push_back(std::move(transfer));
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), t);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), t);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), t);
}

// Nothing is written before the user has chosen a place: the engine waits for the destination.
gboolean Downloads::on_decide_destination(WebKitDownload* download, gchar* suggested,
                                          gpointer data) {
  auto* t = static_cast<Transfer*>(data);
  Downloads& self = *t->owner;
  t->name = safe_download_name(suggested ? suggested : "");
  if (self.waiting_.size() >= max_waiting) {
    t->declined = true;
    webkit_download_cancel(download);
    return TRUE;
  }
  self.waiting_.push_back(t);
  self.ask_next();
  return TRUE;
}

void Downloads::ask_next() {
  if (asking_ || waiting_.empty()) return;
  Transfer* t = waiting_.front();
  waiting_.pop_front();
  ask(*t);
}

void Downloads::ask(Transfer& t) {
  asking_ = &t;
  WebWindow* window = WebWindow::of(webkit_download_get_web_view(t.download.get()));
  // Portals where the desktop has them, GTK's own dialog elsewhere; either way the event loop
  // runs on while it is open.
  t.dialog.reset(
      gtk_file_chooser_native_new("Datei speichern", window ? window->gtk_window() : nullptr,
                                  GTK_FILE_CHOOSER_ACTION_SAVE, "_Speichern", "_Abbrechen"));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(t.dialog.get());
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, download_folder().c_str());
  gtk_file_chooser_set_current_name(chooser, t.name.c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(t.dialog.get()), TRUE);
  g_signal_connect(t.dialog.get(), "response", G_CALLBACK(on_dialog_response), &t);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(t.dialog.get()));
}

void Downloads::on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* t = static_cast<Transfer*>(data);
  Downloads& self = *t->owner;
  g_signal_handlers_disconnect_by_data(dialog, t);
  GCharPtr chosen(response == GTK_RESPONSE_ACCEPT
                      ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))
                      : nullptr);
  if (self.asking_ == t) self.asking_ = nullptr;
  if (chosen) {
    t->target = chosen.get();
    t->agreed = file_identity(t->target);
    t->partial = partial_path(t->target);
    // Listed before the engine creates it, so that no crash leaves it unlisted.
    log_list_problem(self.partials_.add(t->partial));
    webkit_download_set_allow_overwrite(t->download.get(), FALSE);
    webkit_download_set_destination(t->download.get(), t->partial.c_str());
  } else {
    t->declined = true;
    webkit_download_cancel(t->download.get());
  }
  self.ask_next();
}

void Downloads::on_failed(WebKitDownload*, GError* error, gpointer data) {
  auto* t = static_cast<Transfer*>(data);
  t->failed = true;
  remove_quietly(t->partial);
  if (!t->partial.empty()) remove_quietly(t->partial.string() + std::string(engine_partial_ending));
  if (t->declined) return;
  t->owner->fail(*t, error && error->message ? error->message : "unbekannter Fehler");
}

// Also the last signal of a failed download, after "failed".
void Downloads::on_finished(WebKitDownload*, gpointer data) {
  auto* t = static_cast<Transfer*>(data);
  Downloads& self = *t->owner;
  if (!t->failed && !t->declined) self.complete(*t);
  self.forget(*t);
}

void Downloads::complete(Transfer& t) {
  const std::string chosen = t.target.filename().string();
  std::expected<fs::path, std::string> saved = t.target;
  if (t.agreed && file_identity(t.target) == t.agreed) {
    // Still the file the user agreed to replace. (Another that takes its place between this
    // look and the rename would be replaced: a window far too short to aim at.)
    if (auto settled = settle_partial_file(t.partial, t.target); !settled) {
      saved = std::unexpected(settled.error());
    }
  } else {
    // Nothing was there when the user chose, or something else is now: never replaced.
    const fs::path folder = t.target.parent_path();
    saved = settle_partial_file_as_new(
        t.partial,
        [&folder, &chosen](unsigned number) {
          return folder / numbered_download_name(chosen, number);
        },
        max_numbered_names);
  }
  if (!saved) {
    fail(t, saved.error());
    return;
  }
  if (!services_.notifier) return;
  const std::string file = download_saved_text(chosen, saved->filename().string());
  GCharPtr folder(g_filename_to_uri(t.target.parent_path().c_str(), nullptr, nullptr));
  std::string folder_uri = folder ? folder.get() : "";
  SystemOpener* opener = services_.opener;
  // Showing the file's folder is all a click does: the file itself is never opened for the
  // user, who may not expect what it would run.
  services_.notifier->show_with_action("Download abgeschlossen", file, [opener, folder_uri] {
    if (opener && !folder_uri.empty()) opener->open_url(folder_uri);
  });
}

void Downloads::fail(Transfer& t, const std::string& reason) {
  remove_quietly(t.partial);
  if (!services_.notifier) return;
  const std::string name = t.target.empty() ? t.name : t.target.filename().string();
  services_.notifier->show("Download fehlgeschlagen", name.empty() ? reason : name + ": " + reason);
}

void Downloads::forget(Transfer& t) {
  // Settled, removed, or never created: either way no longer there.
  if (!t.partial.empty()) log_list_problem(partials_.remove(t.partial));
  g_signal_handlers_disconnect_by_data(t.download.get(), &t);
  if (asking_ == &t) asking_ = nullptr;
  std::erase(waiting_, &t);
  if (t.dialog) {
    g_signal_handlers_disconnect_by_data(t.dialog.get(), &t);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(t.dialog.get()));
  }
  transfers_.remove_if([&t](const auto& held) { return held.get() == &t; });
  ask_next();
}

}  // namespace vt::shell::gtk
