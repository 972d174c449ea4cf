#include "shell/gtk/spelling.hpp"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "shell/spelling_languages.hpp"

namespace vt::shell::gtk {

void enable_spell_checking(WebKitWebContext* context) {
  std::vector<std::string_view> names;
  for (const gchar* const* name = g_get_language_names(); name && *name; ++name)
    names.emplace_back(*name);
  const std::vector<std::string> languages = spelling_languages(names);
  std::vector<const gchar*> list;
  for (const std::string& language : languages)
    list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, list.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

void release_spell_checking(WebKitWebContext* context) {
  webkit_web_context_set_spell_checking_enabled(context, FALSE);
  const gchar* none[] = {nullptr};
  webkit_web_context_set_spell_checking_languages(context, none);
  // The dictionaries were many small blocks of the heap: hand the freed pages back.
  malloc_trim(0);
}

SpellingKeeper::~SpellingKeeper() {
  if (timer_ != 0) g_source_remove(timer_);
  for (GtkWidget* window : watched_)
    g_signal_handlers_disconnect_by_data(window, this);
}

void SpellingKeeper::watch(GtkWidget* window) {
  watched_.push_back(window);
  g_signal_connect(window, "map-event", G_CALLBACK(on_map_event), this);
  g_signal_connect(window, "unmap-event", G_CALLBACK(on_unmap_event), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
  if (gtk_widget_get_mapped(window)) set_mapped(window, true);
}

void SpellingKeeper::apply(SpellingStep step) {
  using std::chrono::milliseconds;
  const auto start_timer = [this](milliseconds after) {
    if (timer_ != 0) g_source_remove(timer_);
    timer_ = g_timeout_add(
        static_cast<guint>(after.count()),
        [](gpointer data) -> gboolean {
          auto* self = static_cast<SpellingKeeper*>(data);
          self->timer_ = 0;
          self->apply(self->hold_.timer_fired());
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

void SpellingKeeper::set_mapped(GtkWidget* window, bool mapped) {
  const auto at = std::ranges::find(mapped_, window);
  if (mapped && at == mapped_.end()) mapped_.push_back(window);
  if (!mapped && at != mapped_.end()) mapped_.erase(at);
  apply(hold_.shown_changed(!mapped_.empty()));
}

void SpellingKeeper::forget(GtkWidget* window) {
  std::erase(watched_, window);
  set_mapped(window, false);
}

gboolean SpellingKeeper::on_map_event(GtkWidget* window, GdkEvent*, gpointer self) {
  static_cast<SpellingKeeper*>(self)->set_mapped(window, true);
  return FALSE;
}

gboolean SpellingKeeper::on_unmap_event(GtkWidget* window, GdkEvent*, gpointer self) {
  static_cast<SpellingKeeper*>(self)->set_mapped(window, false);
  return FALSE;
}

void SpellingKeeper::on_destroy(GtkWidget* window, gpointer self) {
  static_cast<SpellingKeeper*>(self)->forget(window);
}

}  // namespace vt::shell::gtk
