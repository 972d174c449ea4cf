#include "src/updater/update_check.hpp"

#include <chrono>
#include <memory>
#include <variant>

#include "src/state/program_record.hpp"

namespace vt {

namespace {

struct NothingNew {};
struct Failed {
  std::string text;
};
using Outcome = std::variant<NothingNew, Failed, ReadyUpdate>;

constexpr std::string_view no_updater = "this build has no updater";

std::uint64_t wall_clock_ms() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

UpdaterState* updater_state(shell::App& app) {
  return app.state().get<UpdaterState>();
}

// Building, checking, comparing and downloading: the part that waits, with no lock held.
Outcome find_and_download(shell::App& app, UpdaterState& state) {
  if (!app.updater()) return Failed{std::string(no_updater)};
  auto updater = app.updater()->build();
  if (!updater) return Failed{updater.error()};
  auto found = (*updater)->check();
  if (!found) return Failed{found.error()};
  if (!*found) return NothingNew{};
  {
    // The same version already waiting is not fetched again.
    std::lock_guard lock(state.lock);
    if (state.ready && state.ready->update.version == (*found)->version) return NothingNew{};
  }
  auto package = (*updater)->download(**found);
  if (!package) return Failed{package.error()};
  return ReadyUpdate{std::move(**found), std::move(*package)};
}

// Tray label and, for a version not yet announced in this process, one notification. Both
// are user-interface changes: they run on the main thread.
void announce(shell::App& app, std::string version, bool notify) {
  app.runtime().post_to_main([&app, version = std::move(version), notify] {
    if (ProgramRecord* program = app.state().get<ProgramRecord>()) {
      program->tray.show_update_ready(update_tray_label(version));
    }
    if (notify) app.notifier().show(update_ready_title, update_notification_body(version));
  });
}

}  // namespace

std::string update_tray_label(std::string_view version) {
  return "Neu starten: Version " + std::string(version) + " installieren";
}

std::string update_notification_body(std::string_view version) {
  return "Version " + std::string(version) + " ist geladen. Neu starten, wenn es passt.";
}

void run_update_check(shell::App& app) {
  UpdaterState* state = updater_state(app);
  if (!state) return;
  {
    // Of two checks started together exactly one gets past this point.
    std::lock_guard lock(state->lock);
    if (state->checking) return;
    state->checking = true;
  }

  Outcome outcome = find_and_download(app, *state);

  std::optional<std::string> announce_version;
  bool notify = false;
  {
    std::lock_guard lock(state->lock);
    state->checking = false;
    state->last_check_ms = wall_clock_ms();
    if (auto* failed = std::get_if<Failed>(&outcome)) {
      state->last_error = std::move(failed->text);
    } else {
      state->last_error.reset();
      if (auto* ready = std::get_if<ReadyUpdate>(&outcome)) {
        const std::string version = ready->update.version;
        notify = state->notified_version != version;
        state->notified_version = version;
        state->ready = std::move(*ready);  // frees an older package
        announce_version = version;
      }
    }
  }
  if (announce_version) announce(app, std::move(*announce_version), notify);
}

void start_background_updater(shell::App& app) {
  app.state().manage(std::make_shared<UpdaterState>());
  const auto period =
      std::chrono::milliseconds(app.context().config->variant.update_check_period_ms);
  app.runtime().spawn([&app, period] {
    do {
      run_update_check(app);
    } while (app.runtime().sleep_for(period));
  });
}

std::expected<void, std::string> install_ready_update(shell::App& app) {
  UpdaterState* state = updater_state(app);
  std::optional<ReadyUpdate> ready;
  if (state) {
    std::lock_guard lock(state->lock);
    ready = std::exchange(state->ready, std::nullopt);
  }
  if (!ready) return std::unexpected(std::string("no_update_ready"));

  if (!app.updater()) return std::unexpected(std::string(no_updater));
  auto updater = app.updater()->build();
  if (!updater) return std::unexpected(updater.error());
  auto installed = (*updater)->install(ready->update, ready->package.bytes());
  ready.reset();  // the package is freed either way
  if (!installed) return std::unexpected(installed.error());
  // Ending the GTK loop is the main thread's business, and the page's install runs on a worker.
  app.runtime().post_to_main([&app] { app.restart(); });
  return {};
}

}  // namespace vt
