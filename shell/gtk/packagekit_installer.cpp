#include "shell/gtk/packagekit_installer.hpp"

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

#include "files/atomic_file.hpp"
#include "shell/gtk/handle.hpp"

namespace vt::shell::gtk {

namespace {

constexpr char kPackageKitName[] = "org.freedesktop.PackageKit";
constexpr char kPackageKitPath[] = "/org/freedesktop/PackageKit";
constexpr char kPackageKitInterface[] = "org.freedesktop.PackageKit";
constexpr char kTransactionInterface[] = "org.freedesktop.PackageKit.Transaction";

// How long the daemon has to answer each call. It answers CreateTransaction, SetHints and
// InstallFiles at once (the install and the administrator's consent follow as signals), so a
// daemon that answers none of them in this time is hung, and the page's install would wait for
// it for ever. Generous: the bus may have to start the daemon, which loads its package cache.
constexpr std::chrono::seconds kAnswerBound{30};
constexpr int kAnswerBoundMs = static_cast<int>(std::chrono::milliseconds(kAnswerBound).count());

// PkExitEnum and PkErrorEnum values as the daemon sends them.
constexpr guint32 kExitSuccess = 1;
constexpr guint32 kExitCancelled = 3;
constexpr guint32 kErrorTransactionCancelled = 17;
constexpr guint32 kErrorNotAuthorized = 48;

constexpr const char* kExitNames[] = {"unknown",          "success",
                                      "failed",           "cancelled",
                                      "key-required",     "eula-required",
                                      "killed",           "media-change-required",
                                      "need-untrusted",   "cancelled-priority",
                                      "skip-transaction", "repair-required"};

std::string exit_name(guint32 exit) {
  if (exit < std::size(kExitNames)) return kExitNames[exit];
  return "exit code " + std::to_string(exit);
}

// The remote error name GDBus prefixes to messages means nothing to the reader.
std::string message_of(GError* error) {
  if (!error) return "unknown error";
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
    return "no answer within " + std::to_string(kAnswerBound.count()) + " seconds";
  g_dbus_error_strip_remote_error(error);
  return error->message;
}

std::unexpected<std::string> unavailable(GErrorPtr error) {
  return std::unexpected("PackageKit is not available: " + message_of(error.get()));
}

std::unexpected<std::string> not_installed(std::string_view why) {
  return std::unexpected("PackageKit could not install the update: " + std::string(why));
}

// The package's own folder under the temporary directory; removes what it holds on the way out.
struct PackageFile {
  std::string folder, path;

  PackageFile() = default;
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;
  ~PackageFile() {
    if (!path.empty()) g_unlink(path.c_str());
    if (!folder.empty()) g_rmdir(folder.c_str());
  }
};

// Only a plain name: the file must land in the private folder and nowhere else.
bool plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::expected<void, std::string> write_package(PackageFile& out,
                                               std::span<const std::uint8_t> package,
                                               std::string_view file_name) {
  if (!plain_file_name(file_name))
    return std::unexpected("Could not write the update package: invalid file name");

  // g_dir_make_tmp creates the folder with mode 0700 under g_get_tmp_dir().
  GError* raw = nullptr;
  GCharPtr folder(g_dir_make_tmp("vantiro-ops-update-XXXXXX", &raw));
  if (!folder) {
    GErrorPtr error(raw);
    return std::unexpected("Could not write the update package: " + message_of(error.get()));
  }
  out.folder = folder.get();
  std::string path = out.folder + "/" + std::string(file_name);

  // PackageKit reads the file from another process: it must be complete on disk first.
  auto written = write_new_file(
      path, std::string_view(reinterpret_cast<const char*>(package.data()), package.size()));
  if (!written) return std::unexpected("Could not write the update package: " + written.error());
  out.path = path;
  return {};
}

// What the transaction told us; callbacks fill it on this call's own main context.
struct TransactionState {
  bool finished = false;
  guint32 exit = 0;
  std::optional<guint32> error_code;
  std::string error_details;
  bool daemon_gone = false;
  bool call_done = false;
  GErrorPtr call_error;
  int pending_releases = 0;  // subscriptions whose GDestroyNotify has not run yet
  bool connection_closed = false;

  bool done() const { return call_done && (call_error || finished || daemon_gone); }
};

void on_transaction_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* signal, GVariant* parameters, gpointer data) {
  auto* state = static_cast<TransactionState*>(data);
  if (g_str_equal(signal, "ErrorCode") &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    // The first error is the cause; later ones tend to be its consequences.
    if (state->error_code) return;
    guint32 code = 0;
    const gchar* details = nullptr;
    g_variant_get(parameters, "(u&s)", &code, &details);
    state->error_code = code;
    state->error_details = details;
  } else if (g_str_equal(signal, "Finished") &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 runtime = 0;
    g_variant_get(parameters, "(uu)", &state->exit, &runtime);
    state->finished = true;
  }
}

void on_daemon_vanished(GDBusConnection*, const gchar*, gpointer data) {
  static_cast<TransactionState*>(data)->daemon_gone = true;
}

void on_released(gpointer data) {
  --static_cast<TransactionState*>(data)->pending_releases;
}

void on_install_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* state = static_cast<TransactionState*>(data);
  GError* raw = nullptr;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
  state->call_error.reset(raw);
  state->call_done = true;
}

void on_connection_closed(GDBusConnection*, gboolean, GError*, gpointer data) {
  static_cast<TransactionState*>(data)->connection_closed = true;
}

std::expected<void, std::string> outcome(const TransactionState& state) {
  if (state.finished) {
    if (state.exit == kExitSuccess) return {};
    if (state.error_code == kErrorNotAuthorized)
      return std::unexpected("The update was cancelled: permission to install it was refused");
    if (state.exit == kExitCancelled || state.error_code == kErrorTransactionCancelled)
      return std::unexpected("The update was cancelled");
    return not_installed(state.error_details.empty() ? exit_name(state.exit) : state.error_details);
  }
  if (state.call_error) return not_installed(message_of(state.call_error.get()));
  return not_installed("PackageKit stopped before the installation finished");
}

// Everything after the connection exists. Signals, the name watch and the InstallFiles reply
// are all dispatched on `context`, which the caller has pushed as this thread's default.
std::expected<void, std::string> run_transaction(GMainContext* context, GDBusConnection* bus,
                                                 TransactionState& state, const std::string& path) {
  // The reply's sender is the daemon that owns the transaction: signals are accepted from it
  // alone, and its leaving the bus ends the wait.
  GObjectPtr<GDBusMessage> request(g_dbus_message_new_method_call(
      kPackageKitName, kPackageKitPath, kPackageKitInterface, "CreateTransaction"));
  g_dbus_message_set_flags(request.get(), G_DBUS_MESSAGE_FLAGS_ALLOW_INTERACTIVE_AUTHORIZATION);
  GError* raw = nullptr;
  GObjectPtr<GDBusMessage> reply(g_dbus_connection_send_message_with_reply_sync(
      bus, request.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, kAnswerBoundMs, nullptr, nullptr, &raw));
  if (!reply) return unavailable(GErrorPtr(raw));
  if (g_dbus_message_to_gerror(reply.get(), &raw)) return unavailable(GErrorPtr(raw));
  GVariant* body = g_dbus_message_get_body(reply.get());
  const gchar* owner = g_dbus_message_get_sender(reply.get());
  if (!body || !owner || !g_variant_is_of_type(body, G_VARIANT_TYPE("(o)")))
    return std::unexpected("PackageKit is not available: unexpected answer to CreateTransaction");
  const gchar* transaction = nullptr;
  g_variant_get(body, "(&o)", &transaction);

  guint subscription = g_dbus_connection_signal_subscribe(
      bus, owner, kTransactionInterface, nullptr, transaction, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      on_transaction_signal, &state, on_released);
  ++state.pending_releases;
  guint watch = g_bus_watch_name_on_connection(bus, owner, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                               on_daemon_vanished, &state, on_released);
  ++state.pending_releases;

  // Interactive: PackageKit may then ask for the administrator's consent through polkit.
  const gchar* hints[] = {"interactive=true", nullptr};
  GVariantPtr hinted(g_dbus_connection_call_sync(
      bus, owner, transaction, kTransactionInterface, "SetHints", g_variant_new("(^as)", hints),
      nullptr, G_DBUS_CALL_FLAGS_ALLOW_INTERACTIVE_AUTHORIZATION, kAnswerBoundMs, nullptr, &raw));
  if (!hinted) {
    state.call_error.reset(raw);
    state.call_done = true;
  } else {
    // No transaction flags: the package is ours, checked against our signature, and comes from
    // no trusted repository, so "only trusted" would refuse it.
    const gchar* files[] = {path.c_str(), nullptr};
    g_dbus_connection_call(bus, owner, transaction, kTransactionInterface, "InstallFiles",
                           g_variant_new("(t^as)", guint64{0}, files), nullptr,
                           G_DBUS_CALL_FLAGS_ALLOW_INTERACTIVE_AUTHORIZATION, kAnswerBoundMs,
                           nullptr, on_install_reply, &state);
  }
  while (!state.done())
    g_main_context_iteration(context, TRUE);

  g_dbus_connection_signal_unsubscribe(bus, subscription);
  g_bus_unwatch_name(watch);
  // Their release callbacks may still be queued on `context`, and they touch `state`.
  while (state.pending_releases > 0)
    g_main_context_iteration(context, TRUE);
  return outcome(state);
}

// A system-bus connection of this call's own keeps its subscriptions apart from every other
// caller's, so calls from several threads cannot see each other's signals.
std::expected<void, std::string> install_file(const std::string& path) {
  GMainContextPtr context(g_main_context_new());
  g_main_context_push_thread_default(context.get());

  TransactionState state;
  std::expected<void, std::string> result;
  GError* raw = nullptr;
  GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &raw));
  GObjectPtr<GDBusConnection> bus;
  if (address) {
    bus.reset(g_dbus_connection_new_for_address_sync(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &raw));
  }
  if (!bus) {
    result = unavailable(GErrorPtr(raw));
  } else {
    // The connection emits "closed" from an idle on `context`, the context it was made on;
    // waiting for it leaves nothing queued there that would keep the connection alive.
    gulong closed = g_signal_connect(bus.get(), "closed", G_CALLBACK(on_connection_closed), &state);
    result = run_transaction(context.get(), bus.get(), state, path);
    if (!g_dbus_connection_is_closed(bus.get()))
      g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
    while (!state.connection_closed)
      g_main_context_iteration(context.get(), TRUE);
    g_signal_handler_disconnect(bus.get(), closed);
  }
  bus.reset();
  g_main_context_pop_thread_default(context.get());
  return result;
}

}  // namespace

std::expected<void, std::string> install_with_packagekit(std::span<const std::uint8_t> package,
                                                         std::string_view file_name) {
  PackageFile file;
  if (auto written = write_package(file, package, file_name); !written) return written;
  return install_file(file.path);
}

}  // namespace vt::shell::gtk
