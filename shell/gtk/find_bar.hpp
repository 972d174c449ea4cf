// The find-in-page row above a window's page: a search field, "Zurück" and "Weiter", the
// position among the matches ("3 von 12") and a close button. The search ignores case and
// wraps around at the page's ends. Enter goes to the next match, Shift+Enter to the previous
// one, Escape closes the row. While the row is shown the current match is drawn in the find
// colour; closed, the page keeps the last match selected, drawn as any selection.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/find_matches.hpp"
#include "shell/gtk/handle.hpp"

namespace vt::shell::gtk {

class FindBar {
 public:
  // Builds the row, hidden, and packs it at the top of `column`. The row owns the bar: it
  // lives as long as the row's widgets.
  static FindBar* add(GtkBox* column, WebKitWebView* view);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // Shows the row and puts the keyboard in the field, its text selected; a text kept from
  // before is searched again.
  void open();
  // Hides the row, clears the page's highlight and gives the keyboard back to the page, the
  // last match still selected (copied by Ctrl+C, the caret goes on from it).
  void close();

 private:
  FindBar(GtkBox* column, WebKitWebView* view);

  void show_current_match(bool shown);
  void search();
  void next();
  void previous();
  void show_matches();

  static gboolean on_key(GtkWidget*, GdkEventKey*, gpointer);
  static void on_found(WebKitFindController*, guint, gpointer);
  static void on_not_found(WebKitFindController*, gpointer);
  static void on_counted(WebKitFindController*, guint, gpointer);

  WebKitWebView* view_;
  GObjectPtr<WebKitFindController> finder_;       // held, so its handlers can be taken off here
  GObjectPtr<WebKitUserContentManager> content_;  // held, so the style can be taken off here
  Handle<WebKitUserStyleSheet, webkit_user_style_sheet_unref> match_style_;
  bool match_style_added_ = false;
  GtkWidget* bar_ = nullptr;  // the row and its lower edge, shown and hidden
  GtkWidget* entry_ = nullptr;
  GtkWidget* position_ = nullptr;
  FindMatches matches_;
  std::string searched_;  // the text the engine was last asked for; empty: none
};

}  // namespace vt::shell::gtk
