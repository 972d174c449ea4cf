// What the program holds only while it is needed: the spelling dictionaries, held as
// spelling_hold.hpp says, and, while none of its windows is shown (hidden in the tray or
// minimised), WebKit's eager return of freed memory in the UI and the web processes
// (allocator_pace.hpp). Follows the top-level windows, the caret in the pages' fields and
// the first page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

#include "shell/linux/allocator_pace.hpp"
#include "shell/spelling_hold.hpp"

namespace vt::shell::gtk {

class HiddenCosts {
 public:
  explicit HiddenCosts(WebKitWebContext* context) : context_(context) {}
  ~HiddenCosts();
  HiddenCosts(const HiddenCosts&) = delete;
  HiddenCosts& operator=(const HiddenCosts&) = delete;

  // A new window and the view in it.
  void watch(GtkWidget* window, WebKitWebView* view);
  // The first page has loaded: from now on the program runs.
  void page_ready();
  // The program minimised the window. On X11 the window manager says so as well; Wayland
  // tells programs nothing about minimising (stock GNOME's close without a tray minimises),
  // so there the window counts as minimised until it has the focus again.
  void minimised_by_program(GtkWidget* window);

 private:
  // A window is shown while GTK has it mapped and it is not minimised.
  struct Window {
    GtkWidget* widget;
    bool mapped = false;
    bool minimised = false;
  };

  void apply(SpellingStep step);
  [[nodiscard]] bool any_shown() const;
  void changed();
  void update_pace();
  void tell_web_process(WebKitWebView* view) const;
  // Sets one fact of a watched window; what is shown is worked out again when it changed.
  void set(GtkWidget* widget, bool Window::*fact, bool value);
  static void on_map(GtkWidget* widget, gpointer self);
  static void on_unmap(GtkWidget* widget, gpointer self);
  static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static gboolean on_focus_in(GtkWidget* widget, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_editor_changed(WebKitEditorState* state, gpointer self);

  WebKitWebContext* context_;
  SpellingHold spelling_;
  AllocatorPace pace_;
  bool page_ready_ = false;
  bool relaxed_ = false;
  std::vector<Window> windows_;
  std::vector<WebKitWebView*> views_;
  guint timer_ = 0;
};

}  // namespace vt::shell::gtk
