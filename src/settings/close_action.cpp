/*
 * Keeps the close action as the string "quit" or "tray" in the settings store. Reading compares
 * with "quit" alone, so a missing or unexpected value counts as tray.
 */
#include "src/settings/close_action.hpp"

namespace vt {
namespace {

constexpr std::string_view close_action_key = "closeAction";

}  // namespace

bool close_action_is_quit(shell::StoreFacility& stores) {
  auto store = stores.open(settings_file);
  if (!store) return false;
  const std::optional<Json> value = (*store)->get(close_action_key);
  // get_ref needs a value that holds a string, so is_string() is tested first.
  return value && value->is_string() && value->get_ref<const std::string&>() == "quit";
}

void write_close_action(shell::StoreFacility& stores, bool quit) {
  auto store = stores.open(settings_file);
  if (!store) return;
  (*store)->set(close_action_key, quit ? "quit" : "tray");
  (*store)->save();
}

}  // namespace vt
