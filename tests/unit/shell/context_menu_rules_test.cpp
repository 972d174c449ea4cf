/*
 * Passes sample engine menus, each with a context for the place clicked, through shown_entries and
 * compares the kinds that come out, in order, with a written-out list. The menus are shared
 * constants, so one menu can be tried under several contexts, and the shown entries refer back to
 * it by index. A second table sends addresses through outside_link and expects either the
 * normalised address or a refusal.
 */
#include "shell/context_menu_rules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vt::shell {
namespace {

using K = MenuEntryKind;

// An entry the engine has enabled. That alone does not keep it: `other` is enabled in nearly all
// the menus below and is missing from the expected lists.
constexpr MenuEntry on(K kind) {
  return {kind, true};
}
// An entry the engine has disabled. The kind decides what follows: go_back, go_forward and reload
// are expected to vanish when disabled, while cut, copy, delete_selection and no_spelling_guesses
// are expected to stay.
constexpr MenuEntry off(K kind) {
  return {kind, false};
}

// The menus the engine offers in each place, as WebKitGTK builds them.
const std::vector<MenuEntry> page_menu = {off(K::go_back),  off(K::go_forward),    off(K::other),
                                          on(K::reload),    on(K::separator),      on(K::other),
                                          on(K::separator), on(K::inspect_element)};
// With reload disabled and inspect_element held back outside a development build, nothing is left
// after the separator, so the separator has to go too.
const std::vector<MenuEntry> history_menu = {on(K::go_back),   on(K::go_forward),
                                             on(K::other),     off(K::reload),
                                             on(K::separator), on(K::inspect_element)};
// The engine's open_link is not expected in any result. Where the link may be opened, the
// program's own open_link_outside stands in front instead.
const std::vector<MenuEntry> link_menu = {on(K::open_link), on(K::other),
                                          on(K::other),     on(K::copy_link_address),
                                          on(K::separator), on(K::inspect_element)};
// Tried with three contexts: an image without saving leaves copy_image, an image with saving
// leaves both image entries, and no image leaves nothing, even though saving is allowed.
const std::vector<MenuEntry> image_menu = {
    on(K::other),     on(K::save_image), on(K::copy_image), on(K::other),
    on(K::separator), on(K::other),      on(K::separator),  on(K::inspect_element)};
// The link group and the image group both keep entries here, so the separator between them
// survives, while the one before the dropped inspect_element does not.
const std::vector<MenuEntry> image_link_menu = {
    on(K::open_link), on(K::other),     on(K::other),          on(K::copy_link_address),
    on(K::separator), on(K::other),     on(K::save_image),     on(K::copy_image),
    on(K::other),     on(K::separator), on(K::inspect_element)};
// Two entries of the same kind stand first, so folding duplicates may apply to separators but not
// to spelling guesses. Behind select_all nothing is kept, which leaves two separators that must
// not end the menu.
const std::vector<MenuEntry> misspelt_field_menu = {
    on(K::spelling_guess), on(K::spelling_guess),    on(K::separator), on(K::ignore_spelling),
    on(K::learn_spelling), on(K::separator),         off(K::cut),      off(K::copy),
    on(K::paste),          off(K::delete_selection), on(K::other),     on(K::separator),
    on(K::select_all),     on(K::separator),         on(K::other),     on(K::other),
    on(K::separator),      on(K::inspect_element)};
// The first entry is disabled and still expected, as it tells the user that there are no
// proposals.
const std::vector<MenuEntry> unknown_word_menu = {off(K::no_spelling_guesses),
                                                  on(K::separator),
                                                  on(K::ignore_spelling),
                                                  on(K::learn_spelling),
                                                  on(K::separator),
                                                  on(K::cut),
                                                  on(K::copy),
                                                  on(K::paste),
                                                  on(K::delete_selection),
                                                  on(K::separator),
                                                  on(K::select_all)};
const std::vector<MenuEntry> selection_menu = {on(K::copy), on(K::separator), on(K::other),
                                               on(K::separator), on(K::inspect_element)};
// What an engine of another version might offer: entries out of their place, runs of
// separators, a link menu without "open link".
const std::vector<MenuEntry> untidy_menu = {
    on(K::separator), on(K::separator), on(K::other),     on(K::copy_link_address),
    on(K::separator), on(K::paste),     on(K::separator), on(K::separator),
    on(K::copy),      on(K::separator)};

// The empty input: neither an entry nor a separator may come out of it.
const std::vector<MenuEntry> no_menu;

struct MenuCase {
  const char* name;
  // A reference, so the menu has to outlive the case. The constants above do; a temporary vector
  // bound here would be gone before the loop reads it.
  const std::vector<MenuEntry>& engine;
  // Each case names the members it sets, and the others keep the defaults of MenuContext.
  MenuContext context;
  std::vector<K> shown;
};

// The untidy menu shows the tidying best. With a web link, open_link_outside goes in front and the
// two leading separators become one behind it; `other` and paste drop out, the separators around
// paste fold into one, and the last separator goes. Without a link just copy remains, with no
// separator on either side.
TEST(ContextMenuRules, KeepsOnlyWhatWorksInTheOneWindow) {
  const std::string_view web = "https://www.vantiro.example/operator/tickets/4";
  const std::string_view mail = "mailto:leitstelle@vantiro.example";
  const std::string_view script = "javascript:alert(1)";
  // An example of filtering by place: the field menu with an empty context loses its spelling
  // entries, cut, paste and delete_selection, since they need an editable field, but keeps copy
  // and select_all, which also make sense for text on a page.
  const MenuCase cases[] = {
      {"page: only what the engine enables", page_menu, {}, {K::reload}},
      {"page in a development build",
       page_menu,
       {.developer = true},
       {K::reload, K::separator, K::inspect_element}},
      {"page with history, while loading", history_menu, {}, {K::go_back, K::go_forward}},
      {"web link",
       link_menu,
       {.link = web, .opener = true},
       {K::open_link_outside, K::copy_link_address}},
      {"mail link",
       link_menu,
       {.link = mail, .opener = true},
       {K::open_link_outside, K::copy_link_address}},
      {"script link: nothing to open",
       link_menu,
       {.link = script, .opener = true},
       {K::copy_link_address}},
      {"web link in a development build",
       link_menu,
       {.link = web, .opener = true, .developer = true},
       {K::open_link_outside, K::copy_link_address, K::separator, K::inspect_element}},
      {"image, nothing can be saved", image_menu, {.image = true}, {K::copy_image}},
      {"image, saving possible",
       image_menu,
       {.image = true, .may_save = true},
       {K::save_image, K::copy_image}},
      {"image in a link",
       image_link_menu,
       {.link = web, .opener = true, .image = true, .may_save = true},
       {K::open_link_outside, K::copy_link_address, K::separator, K::save_image, K::copy_image}},
      {"saving possible but no image under the pointer", image_menu, {.may_save = true}, {}},
      {"misspelt word in a field",
       misspelt_field_menu,
       {.editable = true},
       {K::spelling_guess, K::spelling_guess, K::separator, K::ignore_spelling, K::learn_spelling,
        K::separator, K::cut, K::copy, K::paste, K::delete_selection, K::separator, K::select_all}},
      {"word without proposals",
       unknown_word_menu,
       {.editable = true},
       {K::no_spelling_guesses, K::separator, K::ignore_spelling, K::learn_spelling, K::separator,
        K::cut, K::copy, K::paste, K::delete_selection, K::separator, K::select_all}},
      {"field entries outside a field",
       misspelt_field_menu,
       {},
       {K::copy, K::separator, K::select_all}},
      {"selected text", selection_menu, {}, {K::copy}},
      {"untidy menu of a link",
       untidy_menu,
       {.link = web, .opener = true},
       {K::open_link_outside, K::separator, K::copy_link_address, K::separator, K::copy}},
      {"untidy menu, no link", untidy_menu, {}, {K::copy}},
      {"web link without an opener", link_menu, {.link = web}, {K::copy_link_address}},
      {"nothing offered", no_menu, {.link = script, .opener = true}, {}},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ShownEntry> shown = shown_entries(c.engine, c.context);
    std::vector<K> kinds;
    for (const ShownEntry& entry : shown) {
      // The kinds are collected first and compared as a whole below, so a failure prints both
      // complete lists and the order counts as well.
      kinds.push_back(entry.kind);
      // The engine's entries are the engine's own of that kind; the program's carry no index.
      if (entry.kind == K::separator || entry.kind == K::open_link_outside) {
        EXPECT_EQ(entry.engine, std::nullopt);
      } else {
        // An ASSERT, because the next lines dereference the index and then use it on the engine's
        // menu. A failure here ends the whole test, including the cases that follow.
        ASSERT_TRUE(entry.engine.has_value());
        ASSERT_LT(*entry.engine, c.engine.size());
        EXPECT_EQ(c.engine[*entry.engine].kind, entry.kind);
      }
    }
    EXPECT_EQ(kinds, c.shown);
  }
}

// Accepted addresses come back in normalised form: the upper-case scheme and host turn into lower
// case and "/a/../b" becomes "/b". In the second mail address the field %41ttach, which
// percent-decodes to "Attach", is removed while the subject stays, so field names cannot be judged
// by their raw spelling.
TEST(ContextMenuRules, OpensInTheBrowserOnlyWebMailAndPhoneAddresses) {
  const struct {
    std::string_view address;
    std::optional<std::string_view> opened;
  } cases[] = {
      {"https://www.vantiro.example/operator?x=1#a", "https://www.vantiro.example/operator?x=1#a"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
      {"HTTPS://Example.ORG/a/../b", "https://example.org/b"},
      {"mailto:leitstelle@vantiro.example?subject=Hallo",
       "mailto:leitstelle@vantiro.example?subject=Hallo"},
      {"mailto:leitstelle@vantiro.example?%41ttach=/etc/passwd&subject=Hallo",
       "mailto:leitstelle@vantiro.example?subject=Hallo"},
      {"tel:+49301234567", "tel:+49301234567"},
      {"sms:+49301234567", "sms:+49301234567"},
      {"javascript:alert(1)", std::nullopt},
      {"data:text/html,<script>alert(1)</script>", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"ftp://files.example/", std::nullopt},
      {"vantiro-ops://open?path=/operator", std::nullopt},
      {"vantiro-ops-app://app.localhost/offline.html", std::nullopt},
      {"blob:https://www.vantiro.example/0b9c", std::nullopt},
      {"about:blank", std::nullopt},
      {"https://", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto url = outside_link(c.address);
    // Both sides must agree on having a value before going on; this is what makes dereferencing
    // c.opened below valid whenever url is set.
    ASSERT_EQ(url.has_value(), c.opened.has_value());
    if (url) {
      EXPECT_EQ(url->href(), *c.opened);
    }
  }
}

}  // namespace
}  // namespace vt::shell
