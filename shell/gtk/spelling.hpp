// Spell checking of text fields with the engine's checker (enchant with the hunspell
// dictionaries), in the languages and order of spelling_languages.hpp, held while it can be
// used (spelling_hold.hpp).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

#include "shell/spelling_hold.hpp"

namespace vt::shell::gtk {

// Turns spell checking on for every view of `context`, German and English ordered by the
// desktop's locale. A dictionary that is not installed is left out by the engine.
void enable_spell_checking(WebKitWebContext* context);

// Turns it off and lets the dictionaries go.
void release_spell_checking(WebKitWebContext* context);

// Follows the top-level windows' mapping (hidden in the tray, minimised, shown) and the
// first page, and turns spell checking on and off as SpellingHold says.
class SpellingKeeper {
 public:
  explicit SpellingKeeper(WebKitWebContext* context) : context_(context) {}
  ~SpellingKeeper();
  SpellingKeeper(const SpellingKeeper&) = delete;
  SpellingKeeper& operator=(const SpellingKeeper&) = delete;

  void watch(GtkWidget* window);
  void page_ready() { apply(hold_.page_ready()); }

 private:
  void apply(SpellingStep step);
  void set_mapped(GtkWidget* window, bool mapped);
  void forget(GtkWidget* window);
  static gboolean on_map_event(GtkWidget* window, GdkEvent*, gpointer self);
  static gboolean on_unmap_event(GtkWidget* window, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget* window, gpointer self);

  WebKitWebContext* context_;
  SpellingHold hold_;
  std::vector<GtkWidget*> watched_;
  std::vector<GtkWidget*> mapped_;
  guint timer_ = 0;
};

}  // namespace vt::shell::gtk
