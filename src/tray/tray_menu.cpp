/*
 * Builds the tray icon with its menu and carries out the clicks on it. build_tray reads the stored
 * close action and the autostart state for the first check marks, creates the icon, then hands
 * four of its entries to program.tray. Clicks arrive as entry ids at on_tray_menu, which acts on
 * them directly or through a helper; the two toggles change the setting first and update the mark
 * afterwards.
 */
#include "src/tray/tray_menu.hpp"

#include "src/settings/close_action.hpp"
#include "src/updater/update_check.hpp"
#include "src/window/show_main_window.hpp"
#include "src/window/window_events.hpp"

namespace vt {

namespace {

using Kind = shell::MenuEntry::Kind;

shell::MenuEntry entry(Kind kind, std::string id, std::string label, bool enabled = true,
                       bool checked = false) {
  return {kind, std::move(id), std::move(label), enabled, checked};
}

void toggle_keep(shell::App& app, ProgramRecord& program) {
  // Read afresh on every click and inverted: with quit stored as true, false is written and passed
  // on to the mark.
  const bool old_quit = close_action_is_quit(app.stores());
  write_close_action(app.stores(), !old_quit);
  // Set explicitly: the click itself may already have flipped the mark either way.
  program.tray.show_close_action(!old_quit);
}

void toggle_autostart(shell::App& app, ProgramRecord& program) {
  auto on = app.autostart().is_enabled();
  // An unreadable state counts as off, so the click then asks for autostart to be enabled.
  const bool target = !(on && *on);
  target ? app.autostart().enable() : app.autostart().disable();
  // The callback reads the state again instead of relying on the request above, whose result is
  // not checked; target answers only when that read fails.
  program.tray.show_autostart([&app, target] {
    auto now = app.autostart().is_enabled();
    return now ? *now : target;
  });
}

// Installs what is ready (here, on the main thread), otherwise
// looks for an update in the background. An install error is dropped: the entry goes back
// to checking.
void on_update_entry(shell::App& app) {
  bool ready = false;
  if (UpdaterState* state = app.state().get<UpdaterState>()) {
    std::lock_guard lock(state->lock);
    ready = state->ready.has_value();
  }
  // The lock is released by now: install_ready_update takes the same std::mutex, which one thread
  // must not lock twice.
  if (ready) {
    install_ready_update(app);
  } else {
    app.runtime().spawn([&app] { run_update_check(app); });
  }
}

}  // namespace

std::expected<void, std::string> build_tray(shell::App& app, ProgramRecord& program) {
  const bool quit = close_action_is_quit(app.stores());
  auto autostart = app.autostart().is_enabled();

  shell::TrayIconOptions options;
  options.id = std::string(tray_icon_id);
  options.tooltip = std::string(tray_tooltip);
  options.icon = app.context().window_icon;
  options.menu_on_left_click = true;
  options.menu = {
      entry(Kind::plain, "open", "Vantiro Ops öffnen"),
      entry(Kind::plain, "status", std::string(tray_connecting_label), false),
      entry(Kind::separator, "", ""),
      entry(Kind::check, "keep", "Beim Schließen in der Menüleiste bleiben", true,
            keep_checked(quit)),
      entry(Kind::check, "autostart", "Mit dem Rechner starten", true, autostart && *autostart),
      entry(Kind::plain, "update", "Nach Updates suchen"),
      entry(Kind::separator, "", ""),
      entry(Kind::plain, "quit", "Vantiro Ops beenden"),
  };
  // The callbacks keep references, so app and program must live as long as the icon can call them.
  options.on_menu_event = [&app, &program](std::string_view id) { on_tray_menu(app, program, id); };
  options.on_host_change = [&app](bool present) { on_tray_host_change(app, present); };

  auto icon = app.tray().create(std::move(options));
  if (!icon) return std::unexpected(icon.error());
  // These ids must match the menu above; one missing entry ends the setup before program.tray is
  // filled.
  TrayHandles handles{(*icon)->item("status"), (*icon)->item("keep"), (*icon)->item("autostart"),
                      (*icon)->item("update")};
  if (!handles.status || !handles.keep || !handles.autostart || !handles.update) {
    return std::unexpected(std::string("tray: menu items missing"));
  }
  program.tray.fill(handles);
  return {};
}

void on_tray_menu(shell::App& app, ProgramRecord& program, std::string_view id) {
  if (id == "open") {
    show_main_window(app);
  } else if (id == "keep") {
    toggle_keep(app, program);
  } else if (id == "autostart") {
    toggle_autostart(app, program);
  } else if (id == "update") {
    on_update_entry(app);
  } else if (id == "quit") {
    app.exit(0);
  }
}

}  // namespace vt
