/*
 * Builds one JSON object from the fixed values of the context's config and two settings, close
 * action and autostart, which are asked again on each call because nothing is kept here between
 * calls.
 */
#include "src/commands/info.hpp"

#include "src/settings/close_action.hpp"

namespace vt {

shell::CommandResult desktop_info(shell::App& app) {
  const AppConfig& config = *app.context().config;
  const bool quit = close_action_is_quit(app.stores());
  const bool autostart = app.autostart().is_enabled().value_or(false);
  Json info = Json::object();
  info["version"] = config.package.version;
  info["platform"] = config.variant.platform;
  info["arch"] = config.variant.arch;
  info["channel"] = config.variant.channel;
  info["closeAction"] = quit ? "quit" : "tray";
  info["autostart"] = autostart;
  return info;
}

}  // namespace vt
