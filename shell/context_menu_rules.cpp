/*
 * Decides which entries a page's context menu shows and how they are labelled. The engine's list
 * is walked in order: entries are kept or dropped by the menu context, separators are set anew,
 * and the engine's "open link" gives way to one that opens the link outside. A shown entry carries
 * its index in the engine's list, or nullopt when it was added here, so a caller can tell the two
 * apart.
 */
#include "shell/context_menu_rules.hpp"

#include "shell/mail_address.hpp"
#include "shell/window_rules.hpp"

namespace vt::shell {

namespace {

using K = MenuEntryKind;

// Whether the engine's entry of this kind is shown (open_link is handled apart).
bool kept(const MenuEntry& entry, const MenuContext& context) {
  switch (entry.kind) {
    case K::copy:
    case K::select_all:
      return true;
    case K::cut:
    case K::paste:
    case K::delete_selection:
    case K::spelling_guess:
    case K::no_spelling_guesses:
    case K::ignore_spelling:
    case K::learn_spelling:
      return context.editable;
    // The engine lists all three and disables what cannot be done now.
    case K::go_back:
    case K::go_forward:
    case K::reload:
      return entry.enabled;
    case K::copy_link_address:
      // Offered for any link, also one that outside_link refuses.
      return context.link.has_value();
    case K::copy_image:
      return context.image;
    case K::save_image:
      return context.image && context.may_save;
    case K::inspect_element:
      return context.developer;
    case K::separator:
    case K::open_link:
    case K::open_link_outside:  // only the program adds it
    case K::other:
      return false;
  }
  return false;
}

}  // namespace

std::vector<ShownEntry> shown_entries(std::span<const MenuEntry> engine,
                                      const MenuContext& context) {
  const bool opens_outside = context.opener && context.link && outside_link(*context.link);
  bool outside_added = false;
  bool separator_pending = false;
  std::vector<ShownEntry> shown;
  auto add = [&](ShownEntry entry) {
    // A separator is held back until a kept entry follows, so none leads, trails or doubles:
    // separator, copy, separator, separator, inspect_element without `developer` gives just copy.
    if (separator_pending && !shown.empty()) shown.push_back({K::separator, std::nullopt});
    separator_pending = false;
    shown.push_back(entry);
  };
  for (std::size_t i = 0; i < engine.size(); ++i) {
    const MenuEntry& entry = engine[i];
    if (entry.kind == K::separator) {
      separator_pending = true;
    } else if (entry.kind == K::open_link) {
      // An engine that lists open_link twice still gets one outside entry; when the link cannot go
      // outside, open_link is dropped without a replacement.
      if (opens_outside && !outside_added) {
        add({K::open_link_outside, std::nullopt});
        outside_added = true;
      }
    } else if (kept(entry, context)) {
      add({entry.kind, i});
    }
  }
  // An engine that offers no "open link" of its own still gets the program's, first.
  if (opens_outside && !outside_added) {
    // Both go to the front, so the separator is inserted first and ends up second; an otherwise
    // empty menu gets none.
    if (!shown.empty()) shown.insert(shown.begin(), {K::separator, std::nullopt});
    shown.insert(shown.begin(), {K::open_link_outside, std::nullopt});
  }
  return shown;
}

std::optional<url::Url> outside_link(std::string_view address) {
  auto url = url::Url::parse(address);
  // An address that does not parse, or is neither web, mail nor phone, gives nullopt, which also
  // keeps open_link_outside off the menu.
  if (!url || !(is_web_scheme(*url) || is_mail_or_phone(*url))) return std::nullopt;
  return without_mail_attachments(*url);
}

std::string_view entry_label(MenuEntryKind kind) {
  switch (kind) {
    case K::cut:
      return "Ausschneiden";
    case K::copy:
      return "Kopieren";
    case K::paste:
      return "Einfügen";
    case K::delete_selection:
      return "Löschen";
    case K::select_all:
      return "Alles auswählen";
    case K::no_spelling_guesses:
      return "Keine Vorschläge";
    case K::ignore_spelling:
      return "Wort ignorieren";
    case K::learn_spelling:
      return "Zum Wörterbuch hinzufügen";
    case K::go_back:
      return "Zurück";
    case K::go_forward:
      return "Vor";
    case K::reload:
      return "Neu laden";
    case K::open_link_outside:
      return "Link im Browser öffnen";
    case K::copy_link_address:
      return "Link-Adresse kopieren";
    case K::save_image:
      return "Bild speichern unter …";
    case K::copy_image:
      return "Bild kopieren";
    case K::inspect_element:
      return "Element untersuchen";
    case K::separator:
    case K::spelling_guess:
    case K::open_link:
    case K::other:
      // These kinds get an empty label; of them, only separator and spelling_guess can appear in
      // what shown_entries returns.
      return {};
  }
  return {};
}

}  // namespace vt::shell
