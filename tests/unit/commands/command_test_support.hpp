// A fake desktop with the shared record and a main window, and a way to call commands the
// way the bridge does: arguments as the page's JSON text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "src/commands/dispatcher.hpp"
#include "src/state/program_record.hpp"
#include "tests/fakes/fake_desktop.hpp"

namespace vt {

class CommandTest : public ::testing::Test {
 protected:
  fakes::FakeDesktop desktop{app_config()};
  std::shared_ptr<ProgramRecord> program = make_program_record();
  fakes::FakeWindow& main_window = make_main_window();

  std::shared_ptr<ProgramRecord> make_program_record() {
    auto s = std::make_shared<ProgramRecord>(*url::Url::parse("https://www.vantiro.example/"));
    desktop.app.state().manage(s);
    return s;
  }

  fakes::FakeWindow& make_main_window() {
    shell::WindowOptions o;
    o.label = "main";
    o.title = "Vantiro Ops";
    return static_cast<fakes::FakeWindow&>(*desktop.windows.create(std::move(o)).value());
  }

  // The tray icon "main" with the four live items, registered in the shared record.
  fakes::FakeTrayIcon& build_tray(bool keep_checked = true, bool autostart_checked = false) {
    using Kind = shell::MenuEntry::Kind;
    shell::TrayIconOptions o;
    o.id = "main";
    o.tooltip = "Vantiro Ops";
    o.menu = {{Kind::plain, "status", "Verbinde \u2026", false, false},
              {Kind::check, "keep", "keep", true, keep_checked},
              {Kind::check, "autostart", "autostart", true, autostart_checked},
              {Kind::plain, "update", "Nach Updates suchen", true, false}};
    auto& icon = static_cast<fakes::FakeTrayIcon&>(*desktop.tray.create(std::move(o)).value());
    program->tray.fill(TrayHandles{icon.find("status"), icon.find("keep"), icon.find("autostart"),
                                   icon.find("update")});
    return icon;
  }

  // Every answer the call gave; the dispatcher must have served it.
  std::vector<shell::CommandResult> answers_to(std::string_view name,
                                               const shell::CommandArgs& args) {
    std::vector<shell::CommandResult> answers;
    EXPECT_TRUE(dispatch_command(desktop.app, name, args, [&](shell::CommandResult r) {
      answers.push_back(std::move(r));
    })) << name;
    return answers;
  }

  // The one answer to a call whose arguments are the JSON text `args`.
  shell::CommandResult call(std::string_view name, std::string_view args) {
    auto parsed = parse_plain_json(args);
    EXPECT_TRUE(parsed) << args;
    auto answers = answers_to(name, shell::CommandArgs(parsed.value_or(PlainJson())));
    EXPECT_EQ(answers.size(), 1u) << name << " " << args;
    if (answers.empty()) return std::unexpected(std::string("no answer"));
    return answers.front();
  }
};

}  // namespace vt
