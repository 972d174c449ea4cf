// Spell checking of text fields with the engine's checker (enchant with the hunspell
// dictionaries), in the languages and order of spelling_languages.hpp.
#pragma once

#include <webkit2/webkit2.h>

namespace vt::shell::gtk {

// Turns spell checking on for every view of `context`, German and English ordered by the
// desktop's locale. A dictionary that is not installed is left out by the engine.
void enable_spell_checking(WebKitWebContext* context);

// Turns it off and lets the dictionaries go.
void release_spell_checking(WebKitWebContext* context);

}  // namespace vt::shell::gtk
