#include "shell/gtk/spelling.hpp"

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

}  // namespace vt::shell::gtk
