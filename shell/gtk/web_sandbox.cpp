#include "shell/gtk/web_sandbox.hpp"

#include <cstdio>
#include <string_view>
#include <utility>

#include "shell/gtk/handle.hpp"

namespace vt::shell::gtk {

namespace {

// The first line of a tool's complaint, for the note.
std::string first_line(const char* text) {
  std::string_view view = text ? text : "";
  view = view.substr(0, view.find('\n'));
  return std::string(view);
}

}  // namespace

std::expected<void, std::string> probe_web_sandbox() {
  GCharPtr bwrap(g_find_program_in_path("bwrap"));
  if (!bwrap) return std::unexpected(std::string("bubblewrap (bwrap) is not installed"));
  GCharPtr proxy(g_find_program_in_path("xdg-dbus-proxy"));
  if (!proxy) return std::unexpected(std::string("xdg-dbus-proxy is not installed"));

  // The namespaces and mounts a sandboxed web process needs, around a program that does
  // nothing: one short run, a few milliseconds.
  const gchar* argv[] = {
      bwrap.get(),     "--ro-bind",         "/",  "/",    "--dev", "/dev", "--proc", "/proc",
      "--unshare-all", "--die-with-parent", "--", "true", nullptr};
  gchar* errors = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const bool ran =
      g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr,
                   nullptr, nullptr, &errors, &status, &error);
  GCharPtr owned_errors(errors);
  if (!ran) {
    std::string text = "cannot run bubblewrap: " + std::string(error->message);
    g_error_free(error);
    return std::unexpected(text);
  }
  if (!g_spawn_check_wait_status(status, nullptr)) {
    const std::string why = first_line(errors);
    return std::unexpected("bubblewrap cannot make a sandbox here" +
                           (why.empty() ? std::string() : " (" + why + ")"));
  }
  return {};
}

SandboxProbe::SandboxProbe() {
  thread_ = g_thread_try_new(
      "vt-sandbox-probe",
      [](gpointer self) -> gpointer {
        static_cast<SandboxProbe*>(self)->result_.emplace(probe_web_sandbox());
        return nullptr;
      },
      this, nullptr);
}

SandboxProbe::~SandboxProbe() {
  if (thread_) g_thread_join(std::exchange(thread_, nullptr));
}

const std::expected<void, std::string>& SandboxProbe::result() {
  if (thread_) g_thread_join(std::exchange(thread_, nullptr));
  if (!result_) result_.emplace(probe_web_sandbox());
  return *result_;
}

void enable_web_sandbox(WebKitWebContext* context, const std::string& extension_dir,
                        const std::expected<void, std::string>& usable) {
  if (!usable) {
    std::fprintf(stderr, "Vantiro Ops: web pages run without WebKit's sandbox: %s\n",
                 usable.error().c_str());
    return;
  }
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  // WebKit mounts the system folders only; an extension elsewhere (a build tree, /opt)
  // would otherwise be missing in the sandbox, silently.
  if (!extension_dir.empty()) {
    webkit_web_context_add_path_to_sandbox(context, extension_dir.c_str(), TRUE);
  }
}

}  // namespace vt::shell::gtk
