// Printing a view's page through GTK's print dialog. The page's window.print() and the
// window's print key take the same way, and within a run the dialog starts from the printer,
// options and page setup the user printed with last.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace vt::shell::gtk {

// What the view's window says about printing: whether the page's own print() may open the
// dialog now, and how each dialog ended (printed or dismissed).
struct PrintHooks {
  std::function<bool()> page_may_print;
  std::function<void(bool printed)> dialog_closed;
};

// Takes over the view's print requests (window.print()): the dialog opens over the view's
// window when `hooks` let it.
void install_page_printing(WebKitWebView* view, PrintHooks hooks);

// Opens the print dialog for the view's page; nothing while one is open already.
void print_page(WebKitWebView* view);

}  // namespace vt::shell::gtk
