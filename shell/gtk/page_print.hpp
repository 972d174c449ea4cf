// Printing a view's page through GTK's print dialog. The page's window.print() and the
// window's print key take the same way, and within a run the dialog starts from the printer,
// options and page setup the user printed with last.
#pragma once

#include <webkit2/webkit2.h>

namespace vt::shell::gtk {

// Takes over the view's print requests (window.print()): the dialog opens over the view's
// window.
void install_page_printing(WebKitWebView* view);

// Opens the print dialog for the view's page; nothing while one is open already.
void print_page(WebKitWebView* view);

}  // namespace vt::shell::gtk
