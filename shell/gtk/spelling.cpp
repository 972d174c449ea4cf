/*
 * Switches the engine's spell checker on for a web context, in languages derived from the
 * desktop's locale names, and off again with an empty language list.
 */
#include "shell/gtk/spelling.hpp"

#include <malloc.h>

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
  // Borrows the character pointers of `languages`, which must therefore stay unchanged until
  // WebKit has been called; the null added last marks the end of the list.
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

}  // namespace vt::shell::gtk
