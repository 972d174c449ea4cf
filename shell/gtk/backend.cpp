/*
 * Runs the program on GTK, GLib and WebKitGTK: it settles the renderer, enters the GApplication
 * loop and makes the platform facilities when asked, keeping ownership of them. The first command
 * line takes the instance lock and raises the primary event; later launches arrive at the same
 * handler as remote command lines and raise second_launch. Order matters when making facilities:
 * the engine and the window-state tracker must be there before the windows, which are given both.
 * Errors and exit codes from inside the loop are kept in members until run() can return them.
 */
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
#include "shell/gtk/desktop_notifier.hpp"
#include "shell/gtk/dev_trust.hpp"
#include "shell/gtk/downloads.hpp"
#include "shell/gtk/forwarding_application.hpp"
#include "shell/gtk/gio_deep_link.hpp"
#include "shell/gtk/gio_opener.hpp"
#include "shell/gtk/gio_proxy.hpp"
#include "shell/gtk/handle.hpp"
#include "shell/gtk/hidden_costs.hpp"
#include "shell/gtk/local_scheme.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/packagekit_installer.hpp"
#include "shell/gtk/secret_store.hpp"
#include "shell/gtk/sni_tray.hpp"
#include "shell/gtk/web_sandbox.hpp"
#include "shell/gtk/window_facility.hpp"
#include "shell/gtk/window_icon.hpp"
#include "shell/gtk/window_state_tracker.hpp"
#include "shell/linux/render_nodes.hpp"
#include "shell/linux/xdg_autostart.hpp"
#include "shell/renderer_choice.hpp"
#include "shell/updater/updater_config.hpp"
#include "shell/webext/messages.hpp"

namespace vt::shell {
namespace gtk {

namespace {

namespace fs = std::filesystem;

fs::path config_dir(const AppContext& ctx) {
  return fs::path(g_get_user_config_dir()) / std::string(ctx.config->identifier);
}

void set_default_icon(const AppContext& ctx) {
  if (!ctx.window_icon) return;
  const RgbaImage& icon = *ctx.window_icon;
  // g_bytes_new copies the pixels, and the pixbuf holds its own reference to that copy, so nothing
  // depends on the icon afterwards. The rows have no padding: 4 bytes a pixel, so 32 pixels take
  // 128 bytes.
  GBytesPtr bytes(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                         icon.width, icon.height, icon.width * 4));
  if (pixbuf) gtk_window_set_default_icon(pixbuf.get());
}

// Installed: <prefix>/bin/<program> and <prefix>/lib/<package>/web-extensions; in the build
// tree the extension sits in "web-extensions" beside each program.
std::string web_extensions_folder(const std::string& program, std::string_view package) {
  // For /usr/bin/app this tries /usr/lib/<package>/web-extensions, then /usr/bin/web-extensions. A
  // folder that cannot be examined counts as absent, since the error_code overload does not throw.
  const fs::path bin = fs::path(program).parent_path();
  for (const fs::path& candidate :
       {bin.parent_path() / "lib" / std::string(package) / "web-extensions",
        bin / "web-extensions"}) {
    std::error_code ec;
    if (fs::is_directory(candidate, ec)) return candidate.string();
  }
  return {};
}

// What waits for the first window's first page: the start-up timings (marked when it commits
// and when it has loaded, then written to stderr) and the allocator's pace while hidden
// (hidden_costs.hpp). A load that ends before it commits (an unknown certificate the window
// then trusts and loads again, no network before the offline page) is not that page.
struct FirstLoad {
  // Null when no timings are taken; `hidden` must be set, as it is used without a check.
  StartupTimings* timings;
  HiddenCosts* hidden;
  bool committed = false;
};

void on_first_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* first = static_cast<FirstLoad*>(data);
  // Each load has to commit for itself: without this reset, the commit of an earlier load would
  // vouch for a later one that failed.
  if (event == WEBKIT_LOAD_STARTED) first->committed = false;
  if (event == WEBKIT_LOAD_COMMITTED) {
    first->committed = true;
    if (first->timings) first->timings->mark("first page committed");
  }
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (!first->committed) {
    if (first->timings) first->timings->mark("load ended before committing");
    // The handler stays connected, so the next load of this view is watched in the same way.
    return;
  }
  if (first->timings) {
    first->timings->mark("first page loaded");
    std::fputs(first->timings->report().c_str(), stderr);
  }
  first->hidden->page_ready();
  // Matches on the data pointer, which belongs to this one connection, so other handlers on the
  // view stay connected. Nothing may use `first` after this.
  g_signal_handlers_disconnect_by_data(view, data);  // frees `first`
}

// Every window goes to the hidden-state keeper; the first one's first page is also watched.
void watch_windows(GtkWindowFacility& windows, StartupTimings* timings, HiddenCosts* hidden) {
  // `seen` lives inside the closure, so the first window reported to it is the one whose page is
  // watched, even if that window closes early.
  windows.on_created([timings, hidden, seen = false](WebWindow& window) mutable {
    // The view must already sit in its window here: without a parent, gtk_widget_get_toplevel
    // would return the view itself.
    hidden->watch(gtk_widget_get_toplevel(GTK_WIDGET(window.web_view())), window.web_view());
    if (seen) return;
    seen = true;
    if (timings) timings->mark("first page requested");
    // The connection owns the FirstLoad: the destroy callback also frees it when the view goes
    // away before any page has loaded.
    g_signal_connect_data(
        window.web_view(), "load-changed", G_CALLBACK(on_first_load_changed),
        new FirstLoad{timings, hidden},
        [](gpointer data, GClosure*) { delete static_cast<FirstLoad*>(data); }, GConnectFlags(0));
  });
}

std::vector<std::string> command_line_args(GApplicationCommandLine* cmdline) {
  // The array is freed when this returns, hence the copies. Element 0 is the program's name, as in
  // main().
  GStrvPtr argv(g_application_command_line_get_arguments(cmdline, nullptr));
  std::vector<std::string> args;
  for (gchar** a = argv.get(); a && *a; ++a)
    args.emplace_back(*a);
  return args;
}

// WebKit's renderer for this machine (see shell/renderer_choice.hpp), set in the environment
// before any thread starts and before WebKit reads it.
Renderer prepare_renderer() {
  // Keeps an unset variable (nullopt) apart from one set to an empty text.
  const EnvLookup env = [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
  const Renderer renderer = choose_renderer(env, openable_render_nodes());
  if (renderer == Renderer::cpu) {
    // The final 0 tells setenv not to overwrite, so a value already in the environment stays in
    // force.
    setenv(std::string(cpu_renderer_variable).c_str(), std::string(cpu_renderer_value).c_str(), 0);
  }
  return renderer;
}

// Owns every facility and hands out plain pointers. Those to the windows and the tray hold until
// run() returns, the others until release(). Making a facility again destroys the earlier one and
// leaves its pointer dangling, so each of these functions is to be called once.
class GtkBackend final : public Backend {
 public:
  explicit GtkBackend(BackendOptions options) : options_(std::move(options)) {}
  // May follow an explicit release(): resetting an empty pointer does nothing.
  ~GtkBackend() override { release(); }
  GtkBackend(const GtkBackend&) = delete;
  GtkBackend& operator=(const GtkBackend&) = delete;

  std::expected<int, std::string> run(int argc, char** argv, LoopEvents events) override;
  IconDecoder icon_decoder() override { return make_window_icon; }
  AsyncRuntime::Poster main_thread_poster() override { return post_to_main; }
  std::string program_path(const std::vector<std::string>& args) override;
  void start_engine(const AppContext& ctx, const std::string& program) override;
  DeepLink* deep_link(const AppContext& ctx, const DeepLinkSettings& settings,
                      const std::vector<std::string>& args, const std::string& program,
                      AsyncRuntime& runtime) override;
  void window_state(const AppContext& ctx) override {
    // Has to run before windows(), which passes on whatever tracker exists at that moment, or
    // null.
    window_state_ = std::make_unique<WindowStateTracker>(config_dir(ctx) / ".window-state.json",
                                                         options_.window_state_kinds);
  }
  Notifier* notifier(const AppContext& ctx) override {
    notifier_ =
        std::make_unique<DesktopNotifier>(std::string(ctx.config->product_name), &activation_);
    return notifier_.get();
  }
  SystemOpener* opener() override {
    opener_ = std::make_unique<GioOpener>();
    return opener_.get();
  }
  StoreFacility* stores(const AppContext& ctx) override {
    stores_ = std::make_unique<JsonFileStoreFacility>(config_dir(ctx));
    return stores_.get();
  }
  Autostart* autostart(const AppContext& ctx, const std::string& program) override {
    autostart_ = std::make_unique<XdgAutostart>(
        fs::path(g_get_user_config_dir()) / "autostart", std::string(ctx.config->identifier),
        std::string(ctx.config->product_name), program, options_.autostart_args);
    return autostart_.get();
  }
  UpdaterFacility* updater(const AppContext& ctx, UpdaterSettings settings,
                           AsyncRuntime& runtime) override;
  CredentialStore* credentials() override {
    credentials_ = std::make_unique<SecretStore>();
    return credentials_.get();
  }
  TrayFacility* tray(AsyncRuntime& runtime) override {
    // The connection exists only once the application is registered, so this belongs in the
    // primary event or later. Without a session bus the connection is null.
    tray_ = std::make_unique<SniTrayFacility>(
        g_application_get_dbus_connection(G_APPLICATION(gtk_app_)), options_.icon_png, runtime,
        &activation_);
    return tray_.get();
  }
  WindowFacility* windows(const AppContext& ctx, const PageCallHandler* calls, Notifier* notifier,
                          SystemOpener* opener) override;
  void show_windows() override { windows_->show_created_windows(); }

  void request_exit(int code) override {
    // The first code wins: after request_exit(3), a SIGTERM asking for 0 still ends the program
    // with 3.
    if (!exit_code_) exit_code_ = code;
    // Saved while the windows still exist. on_shutdown() saves as well, for an end of the loop
    // that did not come through here.
    if (window_state_) window_state_->save_all();
    g_application_quit(G_APPLICATION(gtk_app_));
  }
  void release() override;
  void restart(const std::string& program, const std::vector<std::string>& args) override;

 private:
  static int on_command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer data);
  static void on_shutdown(GApplication*, gpointer data);
  static gboolean on_terminate(gpointer data);
  static void on_initialize_web_extensions(WebKitWebContext* web, gpointer data);
  bool take_instance_lock();

  const BackendOptions options_;
  LoopEvents events_;
  // Borrowed: a local in run() owns the application, so this is valid only while run() is active.
  GtkApplication* gtk_app_ = nullptr;
  WebKitWebContext* web_ = nullptr;

  std::unique_ptr<SandboxProbe> sandbox_probe_;  // started before registration
  std::optional<FileLock> instance_lock_;
  std::optional<std::string> error_;
  std::optional<int> exit_code_;
  bool primary_ = false;
  std::string web_extensions_;  // folder of the web-process extension, empty if none

  DevTrust trust_;
  // The notifier, the tray and the windows are given its address. Declared before them, it is
  // destroyed after them.
  ActivationTokens activation_;  // of the user action being handled
  std::unique_ptr<WindowStateTracker> window_state_;
  std::unique_ptr<DesktopNotifier> notifier_;
  std::unique_ptr<GioOpener> opener_;
  std::unique_ptr<JsonFileStoreFacility> stores_;
  std::unique_ptr<XdgAutostart> autostart_;
  std::unique_ptr<SecretStore> credentials_;
  std::unique_ptr<SniTrayFacility> tray_;
  std::unique_ptr<GioDeepLink> deep_link_;
  std::unique_ptr<HttpUpdaterFacility> updater_;
  std::unique_ptr<HiddenCosts> hidden_costs_;  // outlives the windows that tell it
  std::unique_ptr<GtkWindowFacility> windows_;
  std::unique_ptr<Downloads> downloads_;
};

// Without a session bus GApplication cannot find a running copy; a lock keeps a second
// primary from starting all the same. The kernel drops it when a primary dies.
bool GtkBackend::take_instance_lock() {
  const fs::path path =
      fs::path(g_get_user_runtime_dir()) / (std::string(options_.config->identifier) + ".lock");
  // Three outcomes: an error lets the start go on, an empty optional means another process holds
  // the lock, and a lock is moved into the member so that it stays held while this copy runs.
  auto taken = FileLock::try_take(path);
  if (!taken) return true;  // no lock possible: the bus remains the only guard
  instance_lock_ = std::move(*taken);
  return instance_lock_.has_value();
}

std::string GtkBackend::program_path(const std::vector<std::string>& args) {
  const char* argv0 = args.empty() ? "vantiro-ops" : args[0].c_str();
  std::error_code ec;
  // The link names the running binary whatever argv[0] says. Only when it cannot be read is
  // argv[0] made absolute against the working directory.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) return self.string();
  return fs::absolute(argv0, ec).string();
}

// WebKit emits this signal when it is about to start a web process, which makes it the place to
// set the extension's folder and the data handed to it.
void GtkBackend::on_initialize_web_extensions(WebKitWebContext* web, gpointer data) {
  auto* b = static_cast<GtkBackend*>(data);
  if (b->web_extensions_.empty()) return;
  webkit_web_context_set_web_extensions_directory(web, b->web_extensions_.c_str());
  const NavigationHosts& hosts = b->options_.navigation;
  GVariantBuilder values;
  g_variant_builder_init(&values, G_VARIANT_TYPE("a{ss}"));
  for (const auto& [key, value] :
       {std::pair{webext::service_host_key, &hosts.service_host},
        std::pair{webext::default_service_host_key, &hosts.default_service_host},
        std::pair{webext::bare_service_domain_key, &hosts.bare_service_domain}}) {
    // The key becomes a std::string because a string_view need not end in a null byte, which "s"
    // requires. The builder copies both texts.
    g_variant_builder_add(&values, "{ss}", std::string(key).c_str(), value->c_str());
  }
  // g_variant_builder_end returns a floating reference, which the context takes over, so there is
  // nothing to release here.
  webkit_web_context_set_web_extensions_initialization_user_data(web,
                                                                 g_variant_builder_end(&values));
}

// WebKit first: its network process then starts (and the start page's host is looked up)
// while the facilities are made.
void GtkBackend::start_engine(const AppContext& ctx, const std::string& program) {
  // The default context belongs to WebKit and is only borrowed. windows() passes this pointer on,
  // so the engine has to be started first.
  web_ = webkit_web_context_get_default();
  web_extensions_ = web_extensions_folder(program, ctx.config->package.package_name);
  if (web_extensions_.empty()) {
    // Navigations are then still judged, only later: when the answer arrives.
    std::fprintf(stderr, "Vantiro Ops: web-process extension not found beside %s\n",
                 program.c_str());
  }
  // Before any web process starts: the sandbox applies to processes started after it.
  enable_web_sandbox(web_, web_extensions_, sandbox_probe_->result());
  g_signal_connect(web_, "initialize-web-extensions", G_CALLBACK(on_initialize_web_extensions),
                   this);
  register_local_scheme(web_, &ctx.assets);
  if (!options_.start_host.empty()) {
    webkit_web_context_prefetch_dns(web_, options_.start_host.c_str());
  }
}

DeepLink* GtkBackend::deep_link(const AppContext& ctx, const DeepLinkSettings& settings,
                                const std::vector<std::string>& args, const std::string& program,
                                AsyncRuntime& runtime) {
  // The entry's file name follows the program name that run() set from the package name: package
  // "example" gives example.desktop.
  deep_link_ = std::make_unique<GioDeepLink>(
      DesktopEntryInfo{fs::path(g_get_user_data_dir()) / "applications",
                       std::string(g_get_prgname()) + ".desktop",
                       std::string(ctx.config->product_name), program},
      settings.schemes, args, runtime);
  return deep_link_.get();
}

UpdaterFacility* GtkBackend::updater(const AppContext& ctx, UpdaterSettings settings,
                                     AsyncRuntime& runtime) {
  UpdaterConfig config = updater_config(ctx, std::move(settings));
  // The runtime is captured by reference and asked again on each call, so it has to outlive
  // updater_. The package name further down is copied, because its closure is kept after this
  // function returns.
  config.cancelled = [&runtime] { return runtime.stopping(); };
  config.proxy_for = desktop_proxy_for;
  config.install_package = [package = std::string(ctx.config->package.package_name)](
                               std::span<const std::uint8_t> bytes, update::PackageForm,
                               const update::UpdateDescriptor& update) {
    return install_with_packagekit(bytes, package_file_name(package, update.version));
  };
  updater_ = std::make_unique<HttpUpdaterFacility>(std::move(config));
  return updater_.get();
}

WindowFacility* GtkBackend::windows(const AppContext& ctx, const PageCallHandler* calls,
                                    Notifier* notifier, SystemOpener* opener) {
  // Filled before the window facility gets its address below.
  trust_ = {ctx.config->variant.dev_ca_pem, std::string(ctx.config->variant.default_service_host),
            dev_service_port(ctx.config->variant)};
  // Comes before `services`, which carries its address to the windows.
  hidden_costs_ = std::make_unique<HiddenCosts>(web_);
  WindowServices services{notifier,        opener,
                          config_dir(ctx), !ctx.config->variant.dev_ca_pem.empty(),
                          &activation_,    hidden_costs_.get()};
  // Has to come before the windows: `services` is moved into them in the next statement and would
  // reach the downloads emptied.
  downloads_ = std::make_unique<Downloads>(web_, services);
  windows_ = std::make_unique<GtkWindowFacility>(gtk_app_, web_, window_state_.get(), &trust_,
                                                 calls, std::move(services));
  watch_windows(*windows_, options_.timings, hidden_costs_.get());
  set_default_icon(ctx);
  return windows_.get();
}

// Runs in the primary copy for its own command line and for each one a later launch sends over the
// bus. The return value becomes the exit status of the process the command line came from, so a
// second launch ends with 0.
int GtkBackend::on_command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer data) {
  auto* b = static_cast<GtkBackend*>(data);
  if (g_application_command_line_get_is_remote(cmdline)) {
    if (b->events_.second_launch) {
      const std::vector<std::string> args = command_line_args(cmdline);
      const gchar* cwd = g_application_command_line_get_cwd(cmdline);
      GVariantPtr platform_data(g_application_command_line_get_platform_data(cmdline));
      // The scope lasts until second_launch has returned: a window presented in that call can take
      // the token, and one left untaken is cleared instead of serving a later, unrelated action.
      ActivationTokens::Scope scope(b->activation_, token_from_platform_data(platform_data.get()));
      b->events_.second_launch(args, cwd ? cwd : "");
    }
    return 0;
  }
  if (b->primary_) return 0;
  b->primary_ = true;
  if (b->options_.timings) b->options_.timings->mark("command line (application registered)");
  if (!b->take_instance_lock()) {
    // The primary event is skipped, so no facility is made. The code is stored because run()
    // prefers it to the loop's status.
    b->exit_code_ = 0;  // another copy runs where we cannot reach it: end like a second launch
    return 0;
  }
  if (auto started = b->events_.primary(command_line_args(cmdline)); !started) {
    // A signal handler cannot return the error text, so it waits in error_ for run() to hand it to
    // the caller.
    b->error_ = started.error();
    g_application_quit(G_APPLICATION(b->gtk_app_));
    return 1;
  }
  return 0;
}

// GLib calls this from the main loop and not inside the signal handler, so saving files and
// calling GTK are allowed. The source is kept because run() removes it by its id, and removing a
// source that is already gone draws a GLib warning.
gboolean GtkBackend::on_terminate(gpointer data) {
  static_cast<GtkBackend*>(data)->request_exit(0);
  return G_SOURCE_CONTINUE;
}

// Emitted once the main loop has ended but before run() drops the windows, so their states can
// still be saved. `ending` is also called when the primary event failed or was skipped, so it has
// to cope with nothing having been started.
void GtkBackend::on_shutdown(GApplication*, gpointer data) {
  auto* b = static_cast<GtkBackend*>(data);
  if (b->window_state_) b->window_state_->save_all();
  if (b->events_.ending) b->events_.ending();
}

std::expected<int, std::string> GtkBackend::run(int argc, char** argv, LoopEvents events) {
  // Stored before the application runs, because the C callbacks get only `this` and find the
  // events through it.
  events_ = std::move(events);
  const AppConfig& config = *options_.config;
  const std::string package(config.package.package_name);
  const std::string product(config.product_name);
  const std::string identifier(config.identifier);
  // Set before the facilities are made: deep_link() reads the name back to name the desktop entry.
  g_set_prgname(package.c_str());
  g_set_application_name(product.c_str());

  if (options_.timings) options_.timings->mark("application start");
  sandbox_probe_ = std::make_unique<SandboxProbe>();
  GObjectPtr<GtkApplication> gtk_app(
      forwarding_application_new(identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
  gtk_app_ = gtk_app.get();
  g_signal_connect(gtk_app.get(), "command-line", G_CALLBACK(on_command_line), this);
  g_signal_connect(gtk_app.get(), "shutdown", G_CALLBACK(on_shutdown), this);
  // The ids are kept because these sources hold `this` and have to go when the loop is over.
  const guint sigterm = g_unix_signal_add(SIGTERM, on_terminate, this);
  const guint sigint = g_unix_signal_add(SIGINT, on_terminate, this);
  const guint sighup = g_unix_signal_add(SIGHUP, on_terminate, this);

  // In the primary copy this blocks until the loop ends. In a second launch it sends the command
  // line to the running copy and returns the status given there.
  const int status = g_application_run(G_APPLICATION(gtk_app.get()), argc, argv);

  g_source_remove(sigterm);
  g_source_remove(sigint);
  g_source_remove(sighup);
  // Windows and the tray go before the facilities they use.
  windows_.reset();
  tray_.reset();
  // A failed start outranks any exit code, and a requested code outranks the loop's status: after
  // request_exit(3) the result is 3 even if the status is 0.
  if (error_) return std::unexpected(*error_);
  return exit_code_.value_or(status);
}

// In the reverse order of their making: each refers only to those made before it.
void GtkBackend::release() {
  // After run() the windows and the tray are already gone, and their resets here do nothing.
  // hidden_costs_ is left out on purpose of lifetime: it stays until the backend itself is
  // destroyed, after the windows.
  downloads_.reset();
  windows_.reset();
  updater_.reset();
  deep_link_.reset();
  tray_.reset();
  credentials_.reset();
  autostart_.reset();
  stores_.reset();
  opener_.reset();
  notifier_.reset();
  window_state_.reset();
  // The lock goes last, so another copy cannot take it while this one's facilities are still being
  // torn down.
  instance_lock_.reset();
}

// Replaces this process with `program`: after an update that is the new version. Every
// descriptor is close-on-exec, so the bus name and the instance lock are free for it.
void GtkBackend::restart(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // Replaces args[0] with the full path: {"app", "--x"} and /usr/bin/app give {"/usr/bin/app",
  // "--x"}. The pointers refer to the caller's strings, which have to live until execv; it does
  // not change them, so the const_cast is sound.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (std::size_t i = 1; i < args.size(); ++i)
    argv.push_back(const_cast<char*>(args[i].c_str()));
  // execv finds the end of the list by this null pointer.
  argv.push_back(nullptr);
  // Returns only on failure, so the message below is printed in no other case, and control then
  // goes back to the caller.
  execv(program.c_str(), argv.data());
  std::fprintf(stderr, "Vantiro Ops: restart failed: %s: %s\n", program.c_str(),
               std::strerror(errno));
}

}  // namespace

}  // namespace gtk

std::unique_ptr<Backend> make_backend(const BackendOptions& options) {
  // Changes the environment, so make_backend() has to be called before the program starts any
  // thread.
  const Renderer renderer = gtk::prepare_renderer();
  if (options.timings) options.timings->mark("renderer: " + std::string(renderer_name(renderer)));
  return std::make_unique<gtk::GtkBackend>(options);
}

}  // namespace vt::shell
