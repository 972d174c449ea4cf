#include "shell/backend.hpp"

#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "files/atomic_file.hpp"
#include "shell/context/plugin_settings.hpp"
#include "shell/files/json_file_store.hpp"
#include "shell/gtk/activation.hpp"
#include "shell/gtk/dev_trust.hpp"
#include "shell/gtk/downloads.hpp"
#include "shell/gtk/forwarding_application.hpp"
#include "shell/gtk/gio_deep_link.hpp"
#include "shell/gtk/gio_opener.hpp"
#include "shell/gtk/gio_proxy.hpp"
#include "shell/gtk/handle.hpp"
#include "shell/gtk/libnotify_notifier.hpp"
#include "shell/gtk/local_scheme.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/packagekit_installer.hpp"
#include "shell/gtk/secret_store.hpp"
#include "shell/gtk/sni_tray.hpp"
#include "shell/gtk/spelling.hpp"
#include "shell/gtk/web_sandbox.hpp"
#include "shell/gtk/window_facility.hpp"
#include "shell/gtk/window_state_tracker.hpp"
#include "shell/linux/render_nodes.hpp"
#include "shell/linux/xdg_autostart.hpp"
#include "shell/updater/updater_config.hpp"

namespace vt::shell {
namespace gtk {

namespace {

namespace fs = std::filesystem;

struct Backend {
  Backend(const BackendOptions& o, BackendHooks h) : options(o), hooks(std::move(h)) {}
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  const BackendOptions& options;
  BackendHooks hooks;
  const AppContext* context = nullptr;  // once this copy is the primary one
  GtkApplication* gtk_app = nullptr;

  std::unique_ptr<SandboxProbe> sandbox_probe;  // started before registration
  std::optional<FileLock> instance_lock;
  std::optional<std::string> error;
  std::optional<int> exit_code;
  bool primary = false;
  bool restart = false;
  std::string program;            // resolved at start: an update replaces the file behind it
  std::string web_extensions;     // folder of the web-process extension, empty if none
  std::vector<std::string> args;  // the primary's own command line

  DevTrust trust;
  ActivationTokens activation;  // of the user action being handled
  std::unique_ptr<AsyncRuntime> runtime;
  std::unique_ptr<WindowStateTracker> window_state;
  std::unique_ptr<LibnotifyNotifier> notifier;
  std::unique_ptr<GioOpener> opener;
  std::unique_ptr<JsonFileStoreFacility> stores;
  std::unique_ptr<XdgAutostart> autostart;
  std::unique_ptr<SecretStore> credentials;
  std::unique_ptr<SniTrayFacility> tray;
  std::unique_ptr<GioDeepLink> deep_link;
  std::unique_ptr<HttpUpdaterFacility> updater;
  PageCallHandler page_calls;
  std::unique_ptr<GtkWindowFacility> windows;
  std::unique_ptr<Downloads> downloads;
  std::unique_ptr<App> app;

  ~Backend() {
    if (runtime) runtime->shutdown();
  }
};

fs::path config_dir(const AppContext& ctx) {
  return fs::path(g_get_user_config_dir()) / std::string(ctx.config->identifier);
}

// Without a session bus GApplication cannot find a running copy; a lock keeps a second
// primary from starting all the same. The kernel drops it when a primary dies.
bool take_instance_lock(Backend& b) {
  const fs::path path =
      fs::path(g_get_user_runtime_dir()) / (std::string(b.options.config->identifier) + ".lock");
  auto taken = FileLock::try_take(path);
  if (!taken) return true;  // no lock possible: the bus remains the only guard
  b.instance_lock = std::move(*taken);
  return b.instance_lock.has_value();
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
  GBytesPtr bytes(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                         icon.width, icon.height, icon.width * 4));
  if (pixbuf) gtk_window_set_default_icon(pixbuf.get());
}

std::unique_ptr<HttpUpdaterFacility> make_updater(Backend& b, UpdaterSettings settings) {
  const AppContext& ctx = *b.context;
  UpdaterConfig config = updater_config(ctx, std::move(settings));
  config.cancelled = [runtime = b.runtime.get()] { return runtime->stopping(); };
  config.proxy_for = desktop_proxy_for;
  config.install_package = [package = std::string(ctx.config->package.package_name)](
                               std::span<const std::uint8_t> bytes, update::PackageForm,
                               const update::UpdateDescriptor& update) {
    return install_with_packagekit(bytes, package_file_name(package, update.version));
  };
  return std::make_unique<HttpUpdaterFacility>(std::move(config));
}

// Installed: <prefix>/bin/<program> and <prefix>/lib/<package>/web-extensions; in the build
// tree the extension sits in "web-extensions" beside each program.
std::string web_extensions_folder(const std::string& program, std::string_view package) {
  const fs::path bin = fs::path(program).parent_path();
  for (const fs::path& candidate :
       {bin.parent_path() / "lib" / std::string(package) / "web-extensions",
        bin / "web-extensions"}) {
    std::error_code ec;
    if (fs::is_directory(candidate, ec)) return candidate.string();
  }
  return {};
}

void on_initialize_web_extensions(WebKitWebContext* web, gpointer data) {
  auto* b = static_cast<Backend*>(data);
  if (b->web_extensions.empty()) return;
  webkit_web_context_set_web_extensions_directory(web, b->web_extensions.c_str());
  GVariantBuilder values;
  g_variant_builder_init(&values, G_VARIANT_TYPE("a{ss}"));
  for (const auto& [key, value] : b->options.web_extension_data)
    g_variant_builder_add(&values, "{ss}", key.c_str(), value.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(web,
                                                                 g_variant_builder_end(&values));
}

// The first window's first load: when it commits and when it has finished, at which point
// the timings go to stderr.
void watch_first_load(GtkWindowFacility& windows, StartupTimings& timings) {
  windows.on_created([&timings, first = true](WebWindow& window) mutable {
    if (!first) return;
    first = false;
    timings.mark("first page requested");
    g_signal_connect(window.web_view(), "load-changed",
                     G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
                       auto* t = static_cast<StartupTimings*>(data);
                       if (event == WEBKIT_LOAD_COMMITTED) t->mark("first page committed");
                       if (event != WEBKIT_LOAD_FINISHED) return;
                       t->mark("first page loaded");
                       std::fputs(t->report().c_str(), stderr);
                       g_signal_handlers_disconnect_by_data(view, data);
                     }),
                     &timings);
  });
}

void request_exit(Backend& b, int code) {
  if (!b.exit_code) b.exit_code = code;
  if (b.window_state) b.window_state->save_all();
  g_application_quit(G_APPLICATION(b.gtk_app));
}

// Facilities in their fixed order: (single instance, settled before this runs,) deep link,
// window state, notifications, opener, stores, start at login, updater settings.
std::expected<void, std::string> start_primary(Backend& b, const std::vector<std::string>& args) {
  StartupTimings* timings = b.options.timings;
  {
    TimedStep step(timings, "waiting for the context");
    auto ready = b.options.context();
    if (!ready) return std::unexpected(ready.error());
    b.context = *ready;
  }
  const AppContext& ctx = *b.context;
  const std::string program = program_path(args.empty() ? "vantiro-ops" : args[0].c_str());
  b.program = program;
  b.args = args;
  b.runtime = std::make_unique<AsyncRuntime>(post_to_main);

  // WebKit first: its network process then starts (and the start page's host is looked up)
  // while the facilities are made.
  WebKitWebContext* web = nullptr;
  {
    TimedStep step(timings, "web context, local scheme, network process start");
    web = webkit_web_context_get_default();
    b.web_extensions = web_extensions_folder(program, ctx.config->package.package_name);
    if (b.web_extensions.empty()) {
      // Navigations are then still judged, only later: when the answer arrives.
      std::fprintf(stderr, "Vantiro Ops: web-process extension not found beside %s\n",
                   program.c_str());
    }
    // Before any web process starts: the sandbox applies to processes started after it.
    enable_web_sandbox(web, b.web_extensions, b.sandbox_probe->result());
    g_signal_connect(web, "initialize-web-extensions", G_CALLBACK(on_initialize_web_extensions),
                     &b);
    register_local_scheme(web, &ctx.assets);
    enable_spell_checking(web);
    if (!b.options.start_host.empty()) {
      webkit_web_context_prefetch_dns(web, b.options.start_host.c_str());
    }
  }

  std::optional<PluginSettings> settings;
  {
    TimedStep step(timings, "plug-in settings");
    auto read = read_plugin_settings(ctx.plugins);
    if (!read) return std::unexpected(read.error());
    settings = std::move(*read);
  }
  b.deep_link = std::make_unique<GioDeepLink>(
      DesktopEntryInfo{fs::path(g_get_user_data_dir()) / "applications",
                       std::string(g_get_prgname()) + ".desktop",
                       std::string(ctx.config->product_name), program},
      settings->deep_link.schemes, args, *b.runtime);

  {
    TimedStep step(timings, "window-state read");
    b.window_state = std::make_unique<WindowStateTracker>(config_dir(ctx) / ".window-state.json",
                                                          b.options.window_state_kinds);
  }
  {
    TimedStep step(timings, "notification set-up");
    b.notifier =
        std::make_unique<LibnotifyNotifier>(std::string(ctx.config->product_name), &b.activation);
  }
  b.opener = std::make_unique<GioOpener>();
  b.stores = std::make_unique<JsonFileStoreFacility>(config_dir(ctx));
  b.autostart = std::make_unique<XdgAutostart>(
      fs::path(g_get_user_config_dir()) / "autostart", std::string(ctx.config->identifier),
      std::string(ctx.config->product_name), program, b.options.autostart_args);

  {
    TimedStep step(timings, "updater facility");
    b.updater = make_updater(b, std::move(settings->updater));
  }

  {
    TimedStep step(timings, "credentials and tray facility");
    b.credentials = std::make_unique<SecretStore>();
    b.tray = std::make_unique<SniTrayFacility>(
        g_application_get_dbus_connection(G_APPLICATION(b.gtk_app)), b.options.icon_png, *b.runtime,
        &b.activation);
  }

  b.trust = {ctx.config->variant.dev_ca_pem, std::string(ctx.config->variant.default_service_host),
             dev_service_port(ctx.config->variant)};
  b.page_calls = [&b](std::string_view label, const PageOrigin& origin, std::string_view key,
                      const CommandArgs& call_args, Responder respond) {
    if (b.app && b.hooks.page_call) {
      b.hooks.page_call(*b.app, label, origin, key, call_args, std::move(respond));
    }
  };
  WindowServices services{b.notifier.get(), b.opener.get(), config_dir(ctx),
                          !ctx.config->variant.dev_ca_pem.empty(), &b.activation};
  b.downloads = std::make_unique<Downloads>(web, services);
  b.windows = std::make_unique<GtkWindowFacility>(b.gtk_app, web, b.window_state.get(), &b.trust,
                                                  &b.page_calls, std::move(services));
  if (timings) watch_first_load(*b.windows, *timings);
  set_default_icon(ctx);

  Facilities facilities;
  facilities.windows = b.windows.get();
  facilities.opener = b.opener.get();
  facilities.stores = b.stores.get();
  facilities.autostart = b.autostart.get();
  facilities.notifier = b.notifier.get();
  facilities.credentials = b.credentials.get();
  facilities.tray = b.tray.get();
  facilities.deep_link = b.deep_link.get();
  facilities.updater = b.updater.get();
  b.app = std::make_unique<App>(
      ctx, facilities, *b.runtime, [&b](int code) { request_exit(b, code); },
      [&b] {
        b.restart = true;
        request_exit(b, 0);
      });
  if (b.hooks.setup) {
    TimedStep step(timings, "setup step");
    if (auto done = b.hooks.setup(*b.app); !done) return done;
  }
  b.windows->show_created_windows();
  if (timings) timings->mark("windows shown; main loop");
  return {};
}

std::vector<std::string> command_line_args(GApplicationCommandLine* cmdline) {
  GStrvPtr argv(g_application_command_line_get_arguments(cmdline, nullptr));
  std::vector<std::string> args;
  for (gchar** a = argv.get(); a && *a; ++a)
    args.emplace_back(*a);
  return args;
}

int on_command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer data) {
  auto* b = static_cast<Backend*>(data);
  if (g_application_command_line_get_is_remote(cmdline)) {
    if (b->app && b->hooks.second_launch) {
      const std::vector<std::string> args = command_line_args(cmdline);
      const gchar* cwd = g_application_command_line_get_cwd(cmdline);
      GVariantPtr platform_data(g_application_command_line_get_platform_data(cmdline));
      ActivationTokens::Scope scope(b->activation, token_from_platform_data(platform_data.get()));
      b->hooks.second_launch(*b->app, args, cwd ? cwd : "");
    }
    return 0;
  }
  if (b->primary) return 0;
  b->primary = true;
  if (b->options.timings) b->options.timings->mark("command line (application registered)");
  if (!take_instance_lock(*b)) {
    b->exit_code = 0;  // another copy runs where we cannot reach it: end like a second launch
    return 0;
  }
  if (auto started = start_primary(*b, command_line_args(cmdline)); !started) {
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

struct Restart {
  std::string program;
  std::vector<std::string> args;
};

std::expected<int, std::string> run_loop(int argc, char** argv, const BackendOptions& options,
                                         BackendHooks hooks, std::optional<Restart>& restart) {
  const AppConfig& config = *options.config;
  const std::string package(config.package.package_name);
  const std::string product(config.product_name);
  const std::string identifier(config.identifier);
  g_set_prgname(package.c_str());
  g_set_application_name(product.c_str());

  Backend b(options, std::move(hooks));
  if (options.timings) options.timings->mark("application start");
  b.sandbox_probe = std::make_unique<SandboxProbe>();
  GObjectPtr<GtkApplication> gtk_app(
      forwarding_application_new(identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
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
  // Windows and the tray go before the facilities they use.
  b.windows.reset();
  b.tray.reset();
  if (b.error) return std::unexpected(*b.error);
  if (b.restart) restart = Restart{b.program, b.args};
  return b.exit_code.value_or(status);
}

// Replaces this process with the program at `r.program`: after an update that is the new
// version. Every descriptor is close-on-exec, so the bus name and the instance lock are free
// for it. Answers only when the program cannot be started.
void exec_program(const Restart& r) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(r.program.c_str()));
  for (std::size_t i = 1; i < r.args.size(); ++i)
    argv.push_back(const_cast<char*>(r.args[i].c_str()));
  argv.push_back(nullptr);
  execv(r.program.c_str(), argv.data());
  std::fprintf(stderr, "Vantiro Ops: restart failed: %s: %s\n", r.program.c_str(),
               std::strerror(errno));
}

}  // namespace

}  // namespace gtk

Renderer prepare_renderer() {
  const EnvLookup env = [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
  const Renderer renderer = choose_renderer(env, openable_render_nodes());
  if (renderer == Renderer::cpu) {
    setenv(std::string(cpu_renderer_variable).c_str(), std::string(cpu_renderer_value).c_str(), 0);
  }
  return renderer;
}

std::expected<int, std::string> run_backend(int argc, char** argv, const BackendOptions& options,
                                            BackendHooks hooks) {
  using namespace gtk;
  std::optional<Restart> restart;
  auto status = run_loop(argc, argv, options, std::move(hooks), restart);
  // Restarted only once everything of this run is torn down and the window state is saved.
  if (status && restart) exec_program(*restart);
  return status;
}

}  // namespace vt::shell
