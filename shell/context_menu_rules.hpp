// Which entries the web view's context menu shows. The engine offers a browser's menu: new
// windows, downloads, media controls, an inspector. In the program's one window only some of
// them do anything, so the menu keeps those, adds the program's own way to open a link in
// the user's browser, and names every kept entry in the program's language. The backend
// reads its engine's entries into these kinds and shows what `shown_entries` answers.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "url/url.hpp"

namespace vt::shell {

enum class MenuEntryKind {
  separator,
  // editing
  cut,
  copy,
  paste,
  delete_selection,
  select_all,
  // spelling
  spelling_guess,       // a proposed word: its label is the word
  no_spelling_guesses,  // says that the checker knows no proposal
  ignore_spelling,
  learn_spelling,
  // history
  go_back,
  go_forward,
  reload,
  // links
  open_link,          // the engine's: opens the link in this window
  open_link_outside,  // the program's own: hands the link to the system opener
  copy_link_address,
  // images
  save_image,
  copy_image,
  inspect_element,
  other,  // anything else: new windows, downloads, media controls, fonts, input methods, ...
};

// One entry of the engine's menu.
struct MenuEntry {
  MenuEntryKind kind = MenuEntryKind::other;
  bool enabled = true;
};

// What the menu was opened on, and what the program can do.
struct MenuContext {
  std::optional<std::string_view> link = std::nullopt;  // the link under the pointer
  bool opener = false;                                  // the system opener is there to take links
  bool image = false;                                   // an image is under the pointer
  bool editable = false;   // an editable field or text is under the pointer
  bool may_save = false;   // a file can be saved now
  bool developer = false;  // a development build: the engine's inspector
};

// One entry to show: the engine's entry at `engine` (an index into its menu), or, without
// an index, one of the program's own.
struct ShownEntry {
  MenuEntryKind kind = MenuEntryKind::other;
  std::optional<std::size_t> engine;

  friend bool operator==(const ShownEntry&, const ShownEntry&) = default;
};

// The entries to show, in the engine's order. Kept: editing and spelling entries (cut,
// paste, delete and spelling only in editable content); back, forward and reload while the
// engine enables them; on a link "open in the browser" (in place of the engine's "open link",
// for the addresses `outside_link` takes, when there is an opener) and "copy link address";
// on an image "copy image" and, when `may_save`, "save image as"; the inspector in
// development builds only. Separators stay only between two shown entries.
[[nodiscard]] std::vector<ShownEntry> shown_entries(std::span<const MenuEntry> engine,
                                                    const MenuContext& context);

// The address "open in the browser" hands to the system opener: the link as parsed, when it
// is an http(s), mailto:, tel: or sms: address, a mail address without the attachments it
// asks for (`without_mail_attachments`). Anything else a page can put in a link
// (javascript:, data:, file:, the program's own schemes) is not opened.
[[nodiscard]] std::optional<url::Url> outside_link(std::string_view address);

// The entry's label. Empty for a spelling guess, which shows the word the engine proposes.
[[nodiscard]] std::string_view entry_label(MenuEntryKind kind);

}  // namespace vt::shell
