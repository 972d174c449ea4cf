/*
 * Answers the page's questions about the update state and starts checks and installs for it. The
 * two commands that may wait run on a spawned worker and reply through their responder, while the
 * plain state query returns its view directly.
 */
#include "src/updater/update_commands.hpp"

#include "src/updater/update_check.hpp"

namespace vt {

namespace {

// An absent value becomes JSON null, so the view has the same keys whatever the state.
template <typename T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

Json update_state_view(shell::App& app) {
  bool checking = false;
  std::optional<std::uint64_t> last_check_ms;
  std::optional<std::string> last_error;
  std::optional<std::string> ready_version;
  // Without an UpdaterState the defaults stand: checking false and three nulls.
  if (UpdaterState* state = app.state().get<UpdaterState>()) {
    std::lock_guard lock(state->lock);
    checking = state->checking;
    last_check_ms = state->last_check_ms;
    last_error = state->last_error;
    // Only the version is copied, not the package. It can appear beside lastError, because a
    // failed check leaves an earlier ready update in place.
    if (state->ready) ready_version = state->ready->update.version;
  }
  const AppConfig& config = *app.context().config;
  Json view = Json::object();
  view["channel"] = config.variant.channel;
  view["current"] = config.package.version;
  view["checking"] = checking;
  view["lastCheckMs"] = or_null(last_check_ms);
  view["lastError"] = or_null(last_error);
  view["readyVersion"] = or_null(ready_version);
  return view;
}

shell::CommandResult desktop_update_state(shell::App& app) {
  return update_state_view(app);
}

void desktop_update_check(shell::App& app, shell::Responder respond) {
  app.runtime().spawn([&app, respond = std::move(respond)] {
    run_update_check(app);
    respond(update_state_view(app));
  });
}

void desktop_update_install(shell::App& app, shell::Responder respond) {
  app.runtime().spawn([&app, respond = std::move(respond)] {
    auto installed = install_ready_update(app);
    if (!installed) return respond(std::unexpected(std::move(installed.error())));
    // The restart is under way; the page goes with it.
    respond(Json(nullptr));
  });
}

}  // namespace vt
