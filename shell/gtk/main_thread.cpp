/*
 * Runs callables on the default main context; each is boxed on the heap, because GLib passes on
 * only a pointer, and freed by the destroy function after its single run.
 */
#include "shell/gtk/main_thread.hpp"

#include <glib.h>

namespace vt::shell::gtk {

void post_to_main(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void run_on_main(std::function<void()> fn) {
  if (g_main_context_is_owner(g_main_context_default())) {
    fn();
  } else {
    post_to_main(std::move(fn));
  }
}

}  // namespace vt::shell::gtk
