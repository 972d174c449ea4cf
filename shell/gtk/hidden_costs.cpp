/*
 * Tracks through GTK and WebKit signals whether a window is shown, and from that steers the
 * spelling dictionaries and the allocator pace. The window handlers go through set() to changed(),
 * which asks the spelling hold for a step, carries it out in apply() and then works out the pace
 * again. One GLib timer serves both the delayed load and the delayed release, and its firing leads
 * back into apply(). The state has no lock, so the calls belong on the thread that runs the GTK
 * main loop.
 */
#include "shell/gtk/hidden_costs.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "shell/gtk/spelling.hpp"
#include "shell/webext/messages.hpp"

namespace vt::shell::gtk {

// The timer and the signal handlers carry this object as a bare pointer, so they must be gone
// before it is. Widgets destroyed earlier have already left both lists through on_destroy.
HiddenCosts::~HiddenCosts() {
  if (timer_ != 0) g_source_remove(timer_);
  for (const Window& window : windows_)
    g_signal_handlers_disconnect_by_data(window.widget, this);
  for (WebKitWebView* view : views_) {
    // The editor state is an object of its own: disconnecting from the view alone would leave its
    // handler behind.
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_editor_state(view), this);
    g_signal_handlers_disconnect_by_data(view, this);
  }
}

void HiddenCosts::watch(GtkWidget* window, WebKitWebView* view) {
  // The mapped flag starts from the widget's present state, since a window that is already mapped
  // sends no "map" for it.
  windows_.push_back({window, gtk_widget_get_mapped(window) != FALSE});
  g_signal_connect(window, "map", G_CALLBACK(on_map), this);
  g_signal_connect(window, "unmap", G_CALLBACK(on_unmap), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
  views_.push_back(view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(webkit_web_view_get_editor_state(view), "changed", G_CALLBACK(on_editor_changed),
                   this);
  changed();
}

void HiddenCosts::page_ready() {
  page_ready_ = true;
  update_pace();
}

void HiddenCosts::minimised_by_program(GtkWidget* widget) {
  set(widget, &Window::minimised, true);
}

void HiddenCosts::apply(SpellingStep step) {
  using std::chrono::milliseconds;
  // Replaces a pending timer, so at most one runs and timer_ names it.
  const auto start_timer = [this](milliseconds after) {
    if (timer_ != 0) g_source_remove(timer_);
    timer_ = g_timeout_add(
        static_cast<guint>(after.count()),
        [](gpointer data) -> gboolean {
          auto* self = static_cast<HiddenCosts*>(data);
          // Cleared before apply(), which may start the next timer: a stale id would make
          // start_timer remove the source now running, and clearing it afterwards would lose the
          // new id.
          self->timer_ = 0;
          self->apply(self->spelling_.timer_fired());
          return G_SOURCE_REMOVE;
        },
        this);
  };
  switch (step) {
    case SpellingStep::nothing:
      break;
    case SpellingStep::load_now:
      enable_spell_checking(context_);
      break;
    case SpellingStep::load_soon:
      start_timer(spelling_reload_after);
      break;
    case SpellingStep::release_later:
      start_timer(std::chrono::duration_cast<milliseconds>(spelling_release_after));
      break;
    case SpellingStep::release_now:
      release_spell_checking(context_);
      break;
    case SpellingStep::stop_timer:
      if (timer_ != 0) g_source_remove(timer_);
      timer_ = 0;
      break;
  }
}

// An unknown widget or an unchanged value ends here. For example, focus coming to a window that is
// not minimised exchanges false for false, and nothing is worked out again.
void HiddenCosts::set(GtkWidget* widget, bool Window::*fact, bool value) {
  const auto at = std::ranges::find(windows_, widget, &Window::widget);
  if (at == windows_.end() || std::exchange((*at).*fact, value) == value) return;
  changed();
}

// One window is enough: with one minimised and one open this is true, and with an empty list it is
// false.
bool HiddenCosts::any_shown() const {
  return std::ranges::any_of(windows_, [](const Window& w) { return w.mapped && !w.minimised; });
}

void HiddenCosts::changed() {
  apply(spelling_.shown_changed(any_shown()));
  update_pace();
}

// Relaxed once the program runs (its first page loaded) with no window shown: a start
// hidden in the tray too, but not the moment before the first window maps.
void HiddenCosts::update_pace() {
  const bool relaxed = page_ready_ && !any_shown();
  // Only a flip goes further. Before page_ready() the value is false even with no window mapped,
  // which equals the initial relaxed_, so neither the pace nor a view hears of it.
  if (relaxed == relaxed_) return;
  relaxed_ = relaxed;
  pace_.relax(relaxed);
  for (WebKitWebView* view : views_)
    tell_web_process(view);
}

// Sends the current relaxed_, so update_pace() must set that first. The variant and the message
// are floating and are taken over by the calls; without a callback no reply is awaited.
void HiddenCosts::tell_web_process(WebKitWebView* view) const {
  webkit_web_view_send_message_to_page(
      view,
      webkit_user_message_new(std::string(webext::hidden_message).c_str(),
                              g_variant_new_boolean(relaxed_)),
      nullptr, nullptr, nullptr);
}

void HiddenCosts::on_map(GtkWidget* widget, gpointer self) {
  static_cast<HiddenCosts*>(self)->set(widget, &Window::mapped, true);
}

void HiddenCosts::on_unmap(GtkWidget* widget, gpointer self) {
  static_cast<HiddenCosts*>(self)->set(widget, &Window::mapped, false);
}

gboolean HiddenCosts::on_window_state(GtkWidget* widget, GdkEventWindowState* event,
                                      gpointer self) {
  // Only a change of that state counts: Wayland reports others (focus, tiling) but never it.
  if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0) {
    static_cast<HiddenCosts*>(self)->set(
        widget, &Window::minimised, (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0);
  }
  // FALSE lets the event's other handlers run.
  return FALSE;
}

gboolean HiddenCosts::on_focus_in(GtkWidget* widget, GdkEvent*, gpointer self) {
  static_cast<HiddenCosts*>(self)->set(widget, &Window::minimised, false);
  return FALSE;
}

void HiddenCosts::on_destroy(GtkWidget* widget, gpointer data) {
  auto* self = static_cast<HiddenCosts*>(data);
  if (WEBKIT_IS_WEB_VIEW(widget)) {
    std::erase(self->views_, WEBKIT_WEB_VIEW(widget));
    return;
  }
  // Losing a window can change what is shown, losing a view cannot, so only this path ends in
  // changed().
  std::erase_if(self->windows_, [widget](const Window& w) { return w.widget == widget; });
  self->changed();
}

// Pasting is possible exactly where the caret can type: in an editable field.
void HiddenCosts::on_editor_changed(WebKitEditorState* state, gpointer data) {
  auto* self = static_cast<HiddenCosts*>(data);
  if (webkit_editor_state_is_paste_available(state)) self->apply(self->spelling_.caret_in_field());
}

// A page may come in a new web process (after a crash, or another site's), which starts with
// the engine's pace: tell it while relaxed.
void HiddenCosts::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<HiddenCosts*>(data);
  if (event == WEBKIT_LOAD_COMMITTED && self->relaxed_) self->tell_web_process(view);
}

}  // namespace vt::shell::gtk
