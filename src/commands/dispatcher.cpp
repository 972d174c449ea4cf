#include "src/commands/dispatcher.hpp"

#include <array>
#include <chrono>

#include "src/commands/arguments.hpp"
#include "src/commands/command_names.hpp"
#include "src/commands/info.hpp"
#include "src/commands/notify.hpp"
#include "src/commands/offline_key.hpp"
#include "src/commands/open_external.hpp"
#include "src/commands/settings_set.hpp"
#include "src/commands/status.hpp"
#include "src/updater/update_commands.hpp"

namespace vt {
namespace {

using shell::App;
using shell::Responder;
using Count = std::uint32_t;
using Text = std::string;

// Each runner reads its command's arguments in the page interface's order and answers once.
using Runner = void (*)(App&, const CommandArguments&, Responder&);

void run_info(App& app, const CommandArguments&, Responder& respond) {
  respond(desktop_info(app));
}

void run_badge(App& app, const CommandArguments& args, Responder& respond) {
  auto read = args.read<Count>({"count"});
  if (!read) return respond(std::unexpected(std::move(read.error())));
  auto [count] = *read;
  respond(desktop_badge(app, count));
}

void run_status(App& app, const CommandArguments& args, Responder& respond) {
  auto read = args.read<bool, Count, std::optional<Count>>({"online", "pending", "unread"});
  if (!read) return respond(std::unexpected(std::move(read.error())));
  auto [online, pending, unread] = *read;
  respond(desktop_status(app, online, pending, unread));
}

void run_notify(App& app, const CommandArguments& args, Responder& respond) {
  auto read = args.read<Text, Text, std::optional<Text>>({"title", "body", "url"});
  if (!read) return respond(std::unexpected(std::move(read.error())));
  auto [title, body, url] = *read;
  respond(desktop_notify(app, title, body, url, std::chrono::steady_clock::now()));
}

void run_offline_key(App& app, const CommandArguments&, Responder& respond) {
  desktop_offline_key(app, std::move(respond));
}

void run_open_external(App& app, const CommandArguments& args, Responder& respond) {
  auto read = args.read<Text>({"url"});
  if (!read) return respond(std::unexpected(std::move(read.error())));
  auto [url] = *read;
  respond(desktop_open_external(app, url));
}

void run_settings_set(App& app, const CommandArguments& args, Responder& respond) {
  auto read = args.read<std::optional<Text>, std::optional<bool>>({"closeAction", "autostart"});
  if (!read) return respond(std::unexpected(std::move(read.error())));
  auto [close_action, autostart] = *read;
  respond(desktop_settings_set(app, close_action, autostart));
}

void run_update_state(App& app, const CommandArguments&, Responder& respond) {
  respond(desktop_update_state(app));
}

void run_update_check(App& app, const CommandArguments&, Responder& respond) {
  desktop_update_check(app, std::move(respond));
}

void run_update_install(App& app, const CommandArguments&, Responder& respond) {
  respond(desktop_update_install(app));
}

struct Command {
  std::string_view name;
  Runner run;
};

constexpr std::array<Command, 10> commands{{
    {command::info, run_info},
    {command::badge, run_badge},
    {command::status, run_status},
    {command::notify, run_notify},
    {command::offline_key, run_offline_key},
    {command::open_external, run_open_external},
    {command::settings_set, run_settings_set},
    {command::update_state, run_update_state},
    {command::update_check, run_update_check},
    {command::update_install, run_update_install},
}};

}  // namespace

bool dispatch_command(App& app, std::string_view name, const shell::CommandArgs& args,
                      Responder respond) {
  for (const Command& command : commands) {
    if (command.name == name) {
      command.run(app, CommandArguments(command.name, args), respond);
      return true;
    }
  }
  return false;
}

}  // namespace vt
