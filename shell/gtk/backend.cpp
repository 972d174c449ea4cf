#include "shell/gtk/backend.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "shell/gtk/dev_trust.hpp"
#include "shell/gtk/gio_opener.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/libnotify_notifier.hpp"
#include "shell/gtk/local_scheme.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/secret_store.hpp"
#include "shell/gtk/window_facility.hpp"
#include "shell/gtk/window_state_tracker.hpp"
#include "shell/linux/json_file_store.hpp"
#include "shell/linux/xdg_autostart.hpp"

namespace vt::shell::gtk {

namespace {

namespace fs = std::filesystem;

struct Backend {
  Backend(const BackendOptions& o, BackendHooks h) : options(o), hooks(std::move(h)) {}
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  const BackendOptions& options;
  BackendHooks hooks;
  GtkApplication* gtk_app = nullptr;

  int lock_fd = -1;
  std::optional<std::string> error;
  std::optional<int> exit_code;
  bool primary = false;

  DevTrust trust;
  std::unique_ptr<AsyncRuntime> runtime;
  std::unique_ptr<WindowStateTracker> window_state;
  std::unique_ptr<LibnotifyNotifier> notifier;
  std::unique_ptr<GioOpener> opener;
  std::unique_ptr<JsonFileStoreFacility> stores;
  std::unique_ptr<XdgAutostart> autostart;
  std::unique_ptr<SecretStore> credentials;
  std::unique_ptr<GtkWindowFacility> windows;
  std::unique_ptr<App> app;

  ~Backend() {
    if (runtime) runtime->shutdown();
    if (lock_fd >= 0) close(lock_fd);
  }
};

fs::path config_dir(const AppContext& ctx) {
  return fs::path(g_get_user_config_dir()) / std::string(ctx.config->identifier);
}

// Without a session bus GApplication cannot find a running copy; a lock keeps a second
// primary from starting all the same. The kernel drops it when a primary dies.
bool take_instance_lock(Backend& b) {
  const fs::path path = fs::path(g_get_user_runtime_dir()) /
                        (std::string(b.options.context->config->identifier) + ".lock");
  b.lock_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (b.lock_fd < 0) return true;  // no lock possible: the bus remains the only guard
  return flock(b.lock_fd, LOCK_EX | LOCK_NB) == 0;
}

std::string program_path(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) return self.string();
  return fs::absolute(argv0, ec).string();
}

void set_default_icon(const AppContext& ctx) {
  if (!ctx.window_icon) return;
  const RgbaImage& icon = *ctx.window_icon;
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                         icon.width, icon.height, icon.width * 4));
  g_bytes_unref(bytes);
  if (pixbuf) gtk_window_set_default_icon(pixbuf.get());
}

void request_exit(Backend& b, int code) {
  if (!b.exit_code) b.exit_code = code;
  if (b.window_state) b.window_state->save_all();
  g_application_quit(G_APPLICATION(b.gtk_app));
}

// Facilities in their fixed order; the single instance was settled before this runs.
std::expected<void, std::string> start_primary(Backend& b, const char* argv0) {
  const AppContext& ctx = *b.options.context;
  b.runtime = std::make_unique<AsyncRuntime>(post_to_main);
  b.window_state = std::make_unique<WindowStateTracker>(config_dir(ctx) / ".window-state.json",
                                                        b.options.window_state_kinds);
  b.notifier = std::make_unique<LibnotifyNotifier>(std::string(ctx.config->product_name));
  b.opener = std::make_unique<GioOpener>();
  b.stores = std::make_unique<JsonFileStoreFacility>(config_dir(ctx));
  b.autostart = std::make_unique<XdgAutostart>(
      fs::path(g_get_user_config_dir()) / "autostart", std::string(ctx.config->identifier),
      std::string(ctx.config->product_name), program_path(argv0), b.options.autostart_args);
  b.credentials = std::make_unique<SecretStore>();

  WebKitWebContext* web = webkit_web_context_get_default();
  register_local_scheme(web, &ctx.assets);
  b.trust = {std::string(ctx.config->variant.dev_ca_file),
             std::string(ctx.config->variant.default_service_host)};
  b.windows =
      std::make_unique<GtkWindowFacility>(b.gtk_app, web, b.window_state.get(), &b.trust, nullptr);
  set_default_icon(ctx);

  Facilities facilities{b.windows.get(),  b.opener.get(),      b.stores.get(), b.autostart.get(),
                        b.notifier.get(), b.credentials.get(), nullptr};
  b.app =
      std::make_unique<App>(ctx, facilities, *b.runtime, [&b](int code) { request_exit(b, code); });
  if (b.hooks.setup) {
    if (auto done = b.hooks.setup(*b.app); !done) return done;
  }
  b.windows->show_created_windows();
  return {};
}

int on_command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer data) {
  auto* b = static_cast<Backend*>(data);
  if (g_application_command_line_get_is_remote(cmdline)) {
    if (b->app && b->hooks.second_launch) {
      gchar** argv = g_application_command_line_get_arguments(cmdline, nullptr);
      std::vector<std::string> args;
      for (gchar** a = argv; a && *a; ++a)
        args.emplace_back(*a);
      g_strfreev(argv);
      const gchar* cwd = g_application_command_line_get_cwd(cmdline);
      b->hooks.second_launch(*b->app, args, cwd ? cwd : "");
    }
    return 0;
  }
  if (b->primary) return 0;
  b->primary = true;
  if (!take_instance_lock(*b)) {
    b->exit_code = 0;  // another copy runs where we cannot reach it: end like a second launch
    return 0;
  }
  gchar** argv = g_application_command_line_get_arguments(cmdline, nullptr);
  const std::string argv0 = argv && argv[0] ? argv[0] : "vantiro-ops";
  g_strfreev(argv);
  if (auto started = start_primary(*b, argv0.c_str()); !started) {
    b->error = started.error();
    g_application_quit(G_APPLICATION(b->gtk_app));
    return 1;
  }
  return 0;
}

gboolean on_terminate(gpointer data) {
  request_exit(*static_cast<Backend*>(data), 0);
  return G_SOURCE_CONTINUE;
}

void on_shutdown(GApplication*, gpointer data) {
  auto* b = static_cast<Backend*>(data);
  if (b->window_state) b->window_state->save_all();
  if (b->runtime) b->runtime->shutdown();
}

}  // namespace

std::expected<int, std::string> run(int argc, char** argv, const BackendOptions& options,
                                    BackendHooks hooks) {
  const AppContext& ctx = *options.context;
  const std::string package(ctx.config->package.package_name);
  const std::string product(ctx.config->product_name);
  const std::string identifier(ctx.config->identifier);
  g_set_prgname(package.c_str());
  g_set_application_name(product.c_str());

  Backend b(options, std::move(hooks));
  GObjectPtr<GtkApplication> gtk_app(
      gtk_application_new(identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
  b.gtk_app = gtk_app.get();
  g_signal_connect(gtk_app.get(), "command-line", G_CALLBACK(on_command_line), &b);
  g_signal_connect(gtk_app.get(), "shutdown", G_CALLBACK(on_shutdown), &b);
  const guint sigterm = g_unix_signal_add(SIGTERM, on_terminate, &b);
  const guint sigint = g_unix_signal_add(SIGINT, on_terminate, &b);
  const guint sighup = g_unix_signal_add(SIGHUP, on_terminate, &b);

  const int status = g_application_run(G_APPLICATION(gtk_app.get()), argc, argv);

  g_source_remove(sigterm);
  g_source_remove(sigint);
  g_source_remove(sighup);
  // Windows go before the facilities they use.
  b.windows.reset();
  if (b.error) return std::unexpected(*b.error);
  return b.exit_code.value_or(status);
}

}  // namespace vt::shell::gtk
