#include "shell/gtk/find_bar.hpp"

namespace vt::shell::gtk {

namespace {

// The engine counts no further; a page with more matches shows "Mehr als 1000 Treffer".
constexpr guint match_limit = 1000;
constexpr guint32 find_options =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

// The engine selects the current match, and with the keyboard in the field the view draws that
// selection in the pale grey of an unfocused one; WebKitGTK's find options have no highlight of
// their own, and the engine draws no mark on the other matches. So while the row is shown every
// selection takes the find colour, over the page's own selection style (a user sheet's
// !important rules win over the page's).
constexpr const char* match_style =
    "::selection { background-color: #ff9632 !important; color: #000000 !important; }";

GtkWidget* text_button(const char* label, const char* tooltip) {
  GtkWidget* button = gtk_button_new_with_label(label);
  gtk_widget_set_tooltip_text(button, tooltip);
  gtk_widget_set_focus_on_click(button, FALSE);  // the keyboard stays in the field
  return button;
}

}  // namespace

FindBar* FindBar::add(GtkBox* column, WebKitWebView* view) {
  auto* bar = new FindBar(column, view);
  g_object_set_data_full(G_OBJECT(bar->bar_), "vt-find-bar", bar,
                         [](gpointer p) { delete static_cast<FindBar*>(p); });
  return bar;
}

FindBar::FindBar(GtkBox* column, WebKitWebView* view)
    : view_(view),
      finder_(WEBKIT_FIND_CONTROLLER(g_object_ref(webkit_web_view_get_find_controller(view)))),
      content_(WEBKIT_USER_CONTENT_MANAGER(
          g_object_ref(webkit_web_view_get_user_content_manager(view)))),
      match_style_(webkit_user_style_sheet_new(match_style, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                               WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr)),
      matches_(match_limit) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_name(row, "find-bar");
  g_object_set(row, "margin", 4, "margin-start", 6, "margin-end", 6, nullptr);

  entry_ = gtk_search_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry_), "Auf der Seite suchen");
  gtk_entry_set_width_chars(GTK_ENTRY(entry_), 28);
  gtk_box_pack_start(GTK_BOX(row), entry_, FALSE, FALSE, 0);

  GtkWidget* back = text_button("Zurück", "Vorheriger Treffer");
  GtkWidget* forward = text_button("Weiter", "Nächster Treffer");
  gtk_box_pack_start(GTK_BOX(row), back, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), forward, FALSE, FALSE, 0);

  position_ = gtk_label_new("");
  gtk_widget_set_name(position_, "find-matches");
  gtk_box_pack_start(GTK_BOX(row), position_, FALSE, FALSE, 6);

  GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_BUTTON);
  gtk_button_set_relief(GTK_BUTTON(close), GTK_RELIEF_NONE);
  gtk_widget_set_tooltip_text(close, "Schließen");
  atk_object_set_name(gtk_widget_get_accessible(close), "Schließen");
  gtk_box_pack_end(GTK_BOX(row), close, FALSE, FALSE, 0);

  bar_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(bar_), row, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar_), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), FALSE, FALSE, 0);
  gtk_widget_show_all(bar_);
  gtk_widget_hide(bar_);
  // Hidden until asked for, whatever shows the window's widgets.
  gtk_widget_set_no_show_all(bar_, TRUE);
  gtk_box_pack_start(column, bar_, FALSE, FALSE, 0);

  g_signal_connect_swapped(entry_, "search-changed",
                           G_CALLBACK(+[](FindBar* self) { self->search(); }), this);
  g_signal_connect_swapped(entry_, "next-match", G_CALLBACK(+[](FindBar* self) { self->next(); }),
                           this);
  g_signal_connect_swapped(entry_, "previous-match",
                           G_CALLBACK(+[](FindBar* self) { self->previous(); }), this);
  g_signal_connect_swapped(entry_, "stop-search", G_CALLBACK(+[](FindBar* self) { self->close(); }),
                           this);
  g_signal_connect(entry_, "key-press-event", G_CALLBACK(on_key), this);
  g_signal_connect_swapped(back, "clicked", G_CALLBACK(+[](FindBar* self) { self->previous(); }),
                           this);
  g_signal_connect_swapped(forward, "clicked", G_CALLBACK(+[](FindBar* self) { self->next(); }),
                           this);
  g_signal_connect_swapped(close, "clicked", G_CALLBACK(+[](FindBar* self) { self->close(); }),
                           this);
  g_signal_connect(finder_.get(), "found-text", G_CALLBACK(on_found), this);
  g_signal_connect(finder_.get(), "failed-to-find-text", G_CALLBACK(on_not_found), this);
  g_signal_connect(finder_.get(), "counted-matches", G_CALLBACK(on_counted), this);
}

FindBar::~FindBar() {
  g_signal_handlers_disconnect_by_data(finder_.get(), this);
  show_current_match(false);  // the view may outlive the row
}

void FindBar::open() {
  const bool was_open = gtk_widget_get_visible(bar_);
  gtk_widget_show(bar_);
  show_current_match(true);
  gtk_widget_grab_focus(entry_);  // selects the field's text
  if (!was_open) search();
}

// As browsers do, the last match stays selected but no longer looks like a find result: the
// find colour goes with the row, and the view, focused again, draws the selection as any other.
void FindBar::close() {
  if (!gtk_widget_get_visible(bar_)) return;
  gtk_widget_hide(bar_);
  webkit_find_controller_search_finish(finder_.get());
  show_current_match(false);
  searched_.clear();
  matches_.start(true);
  show_matches();
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void FindBar::show_current_match(bool shown) {
  if (shown == match_style_added_) return;
  if (shown) {
    webkit_user_content_manager_add_style_sheet(content_.get(), match_style_.get());
  } else {
    webkit_user_content_manager_remove_style_sheet(content_.get(), match_style_.get());
  }
  match_style_added_ = shown;
}

// A new text; the same text again (the field reports a change a moment after Enter searched
// for it already) keeps the current match.
void FindBar::search() {
  const std::string text = gtk_entry_get_text(GTK_ENTRY(entry_));
  if (text == searched_) return;
  searched_ = text;
  matches_.start(text.empty());
  if (text.empty()) {
    webkit_find_controller_search_finish(finder_.get());
  } else {
    webkit_find_controller_search(finder_.get(), text.c_str(), find_options, match_limit);
    webkit_find_controller_count_matches(finder_.get(), text.c_str(), find_options, match_limit);
  }
  show_matches();
}

// The page may have changed since the last count: each move counts again.
void FindBar::next() {
  if (searched_ != gtk_entry_get_text(GTK_ENTRY(entry_))) return search();
  if (searched_.empty()) return;
  matches_.next();
  webkit_find_controller_search_next(finder_.get());
  webkit_find_controller_count_matches(finder_.get(), searched_.c_str(), find_options, match_limit);
  show_matches();
}

void FindBar::previous() {
  if (searched_ != gtk_entry_get_text(GTK_ENTRY(entry_))) return search();
  if (searched_.empty()) return;
  matches_.previous();
  webkit_find_controller_search_previous(finder_.get());
  webkit_find_controller_count_matches(finder_.get(), searched_.c_str(), find_options, match_limit);
  show_matches();
}

void FindBar::show_matches() {
  gtk_label_set_text(GTK_LABEL(position_), matches_.label().c_str());
  GtkStyleContext* style = gtk_widget_get_style_context(entry_);
  if (matches_.nothing_found()) {
    gtk_style_context_add_class(style, GTK_STYLE_CLASS_ERROR);
  } else {
    gtk_style_context_remove_class(style, GTK_STYLE_CLASS_ERROR);
  }
}

gboolean FindBar::on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                     event->keyval == GDK_KEY_ISO_Enter;
  if (!enter || (modifiers & ~GDK_SHIFT_MASK) != 0) return FALSE;
  if (modifiers & GDK_SHIFT_MASK) {
    self->previous();
  } else {
    self->next();
  }
  return TRUE;
}

// The count the engine passes here is not the page's total for every kind of search;
// counted-matches gives that.
void FindBar::on_found(WebKitFindController*, guint, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  self->matches_.found();
  self->show_matches();
}

void FindBar::on_not_found(WebKitFindController*, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  self->matches_.not_found();
  self->show_matches();
}

void FindBar::on_counted(WebKitFindController*, guint total, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  self->matches_.counted(total);
  self->show_matches();
}

}  // namespace vt::shell::gtk
