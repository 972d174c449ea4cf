/*
 * Answers a fixed set of read-only queries by looking the key up in a table of plain functions.
 * Application queries read the context's configuration and ignore the window label; window queries
 * share one helper that finds the window and turns its answer or error into a command result. The
 * responder runs before the dispatch returns, and not at all for an unknown key.
 */
#include "shell/core_commands.hpp"

#include <array>

#include "shell/core_command_keys.hpp"

namespace vt::shell {
namespace {

using Handler = CommandResult (*)(App&, std::string_view window_label);

CommandResult app_name(App& app, std::string_view) {
  return Json(app.context().config->product_name);
}
CommandResult app_version(App& app, std::string_view) {
  return Json(app.context().config->version);
}
CommandResult app_identifier(App& app, std::string_view) {
  return Json(app.context().config->identifier);
}

// The calling window's answer to one query, as JSON, or the window's error text.
template <typename Query>
CommandResult ask_window(App& app, std::string_view label, Query query) {
  // Looked up by label on each call, so a label with no window yields an error result instead of a
  // null dereference.
  Window* window = app.windows().get(label);
  if (!window) return std::unexpected("window not found: " + std::string(label));
  auto answer = query(*window);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return Json(std::move(*answer));
}

CommandResult window_title(App& app, std::string_view label) {
  return ask_window(app, label, [](Window& w) { return w.title(); });
}
CommandResult window_is_visible(App& app, std::string_view label) {
  return ask_window(app, label, [](Window& w) { return w.is_visible(); });
}
CommandResult window_is_focused(App& app, std::string_view label) {
  return ask_window(app, label, [](Window& w) { return w.is_focused(); });
}
CommandResult window_inner_size(App& app, std::string_view label) {
  // The explicit return type lets the error and the JSON object leave through one type; a size of
  // 800 by 600 becomes width 800, height 600.
  return ask_window(app, label, [](Window& w) -> std::expected<Json, std::string> {
    auto size = w.inner_size();
    if (!size) return std::unexpected(std::move(size.error()));
    Json out = Json::object();
    out["width"] = size->first;
    out["height"] = size->second;
    return out;
  });
}

struct CoreCommand {
  std::string_view key;
  Handler run;
};

// A new row needs the count raised too; a count above the rows would leave an entry with a null
// handler.
constexpr std::array<CoreCommand, 7> core_commands{{
    {core_keys::app_name, app_name},
    {core_keys::app_version, app_version},
    {core_keys::app_identifier, app_identifier},
    {core_keys::window_title, window_title},
    {core_keys::window_is_visible, window_is_visible},
    {core_keys::window_is_focused, window_is_focused},
    {core_keys::window_inner_size, window_inner_size},
}};

}  // namespace

bool dispatch_core_command(App& app, std::string_view key, std::string_view window_label,
                           Responder respond) {
  for (const CoreCommand& command : core_commands) {
    if (command.key == key) {
      respond(command.run(app, window_label));
      return true;
    }
  }
  return false;
}

}  // namespace vt::shell
