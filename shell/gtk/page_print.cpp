#include "shell/gtk/page_print.hpp"

#include <cstdio>
#include <memory>

#include "shell/gtk/handle.hpp"

namespace vt::shell::gtk {

namespace {

constexpr const char* memory_key = "vt-page-printing";

// What the next dialog starts from.
struct PrintMemory {
  GObjectPtr<GtkPrintSettings> settings;
  GObjectPtr<GtkPageSetup> page_setup;
  bool dialog_open = false;
  PrintHooks hooks;
};

using SharedMemory = std::shared_ptr<PrintMemory>;

SharedMemory memory_of(WebKitWebView* view) {
  auto* memory = static_cast<SharedMemory*>(g_object_get_data(G_OBJECT(view), memory_key));
  return memory ? *memory : nullptr;
}

void on_failed(WebKitPrintOperation*, GError* error, gpointer) {
  std::fprintf(stderr, "Vantiro Ops: printing failed: %s\n",
               error ? error->message : "no reason given");
}

// The dialog runs its own loop until the user closes it; the memory is held here meanwhile,
// so a window closed in that time takes nothing from under it.
void run_dialog(WebKitWebView* view, WebKitPrintOperation* operation, SharedMemory memory) {
  if (memory->dialog_open) return;
  memory->dialog_open = true;
  if (memory->settings)
    webkit_print_operation_set_print_settings(operation, memory->settings.get());
  if (memory->page_setup)
    webkit_print_operation_set_page_setup(operation, memory->page_setup.get());
  g_signal_connect(operation, "failed", G_CALLBACK(on_failed), nullptr);
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
  const WebKitPrintOperationResponse response =
      webkit_print_operation_run_dialog(operation, parent);
  memory->dialog_open = false;
  const bool printed = response == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT;
  if (memory->hooks.dialog_closed) memory->hooks.dialog_closed(printed);
  if (!printed) return;
  if (GtkPrintSettings* chosen = webkit_print_operation_get_print_settings(operation)) {
    memory->settings.reset(GTK_PRINT_SETTINGS(g_object_ref(chosen)));
  }
  if (GtkPageSetup* chosen = webkit_print_operation_get_page_setup(operation)) {
    memory->page_setup.reset(GTK_PAGE_SETUP(g_object_ref(chosen)));
  }
}

// Answered here rather than by the engine's own handler, so both ways to print share the
// dialog's memory, and a page's request the window does not let through opens nothing.
gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer) {
  SharedMemory memory = memory_of(view);
  if (!memory || !memory->hooks.page_may_print || !memory->hooks.page_may_print()) return TRUE;
  run_dialog(view, operation, std::move(memory));
  return TRUE;
}

}  // namespace

void install_page_printing(WebKitWebView* view, PrintHooks hooks) {
  auto memory = std::make_shared<PrintMemory>();
  memory->hooks = std::move(hooks);
  g_object_set_data_full(G_OBJECT(view), memory_key, new SharedMemory(std::move(memory)),
                         [](gpointer p) { delete static_cast<SharedMemory*>(p); });
  g_signal_connect(view, "print", G_CALLBACK(on_print), nullptr);
}

void print_page(WebKitWebView* view) {
  SharedMemory memory = memory_of(view);
  if (!memory || memory->dialog_open) return;
  GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(view));
  run_dialog(view, operation.get(), std::move(memory));
}

}  // namespace vt::shell::gtk
