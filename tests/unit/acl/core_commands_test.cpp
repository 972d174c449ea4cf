/*
 * Checks the commands the shell answers itself: name, version and identifier of the app, and
 * read-only queries about the calling window. Each test runs on a fake desktop and sends its keys
 * through one helper that collects whatever the callback delivers, so a test sees both whether a
 * key was served and how often it was answered. The last test walks the grant tables, so that a
 * granted shell key cannot lack a handler.
 */
#include <gtest/gtest.h>

#include "shell/core_commands.hpp"
#include "src/grants/program_grants.hpp"
#include "tests/fakes/fake_desktop.hpp"

namespace vt::shell {
namespace {

class CoreCommands : public ::testing::Test {
 protected:
  fakes::FakeDesktop desktop{app_config()};
  // Has to stay below desktop: members are initialised in declaration order, and this initialiser
  // already creates a window in it.
  fakes::FakeWindow& main_window = make_window("main", "Vantiro Ops", 1440, 900);

  fakes::FakeWindow& make_window(std::string label, std::string title, int width, int height) {
    WindowOptions o;
    o.label = std::move(label);
    o.title = std::move(title);
    o.width = width;
    o.height = height;
    auto* w = desktop.windows.create(std::move(o)).value();
    return static_cast<fakes::FakeWindow&>(*w);
  }

  // The answers given to one call; empty when it was not served.
  std::vector<CommandResult> call(std::string_view key, std::string_view window = "main") {
    std::vector<CommandResult> answers;
    const bool served = dispatch_core_command(
        desktop.app, key, window, [&](CommandResult r) { answers.push_back(std::move(r)); });
    // Served and answered go together: a served key has called back by the time the dispatch
    // returns, and an unserved one has not.
    EXPECT_EQ(served, !answers.empty()) << key;
    return answers;
  }
};

TEST_F(CoreCommands, AnswerFromTheConfigurationAndTheCallingWindow) {
  // The two windows differ in every queried property, so an answer taken from the wrong window
  // shows.
  make_window("other", "Second", 300, 200).focused = true;
  main_window.visible = false;
  const struct {
    std::string_view key, window;
    Json answer;
  } cases[] = {
      {"plugin:app|name", "main", "Vantiro Ops"},
      {"plugin:app|version", "main", "0.1.0"},
      {"plugin:app|identifier", "main", "com.morlund.vantiro.ops"},
      {"plugin:window|title", "main", "Vantiro Ops"},
      {"plugin:window|is_visible", "main", false},
      {"plugin:window|is_focused", "main", false},
      {"plugin:window|inner_size", "main", Json::parse(R"({"width":1440,"height":900})")},
      {"plugin:window|title", "other", "Second"},
      {"plugin:window|is_visible", "other", true},
      {"plugin:window|is_focused", "other", true},
      {"plugin:window|inner_size", "other", Json::parse(R"({"width":300,"height":200})")},
  };
  for (const auto& c : cases) {
    auto answers = call(c.key, c.window);
    ASSERT_EQ(answers.size(), 1u) << c.key;
    ASSERT_TRUE(answers[0]) << c.key << ": " << answers[0].error();
    EXPECT_EQ(answers[0]->dump(), c.answer.dump()) << c.key << " in " << c.window;
  }
}

TEST_F(CoreCommands, WindowQueriesPassOnTheWindowsError) {
  main_window.fail_queries = true;
  for (std::string_view key : {"plugin:window|title", "plugin:window|is_visible",
                               "plugin:window|is_focused", "plugin:window|inner_size"}) {
    auto answers = call(key);
    ASSERT_EQ(answers.size(), 1u) << key;
    ASSERT_FALSE(answers[0]) << key;
    EXPECT_EQ(answers[0].error(), "no answer") << key;
  }
  // No window has this label, so the key is served but answers with an error, whose wording is
  // left open.
  auto gone = call("plugin:window|title", "closed");
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_FALSE(gone[0]);
}

TEST_F(CoreCommands, OtherKeysAreNotServed) {
  for (std::string_view key : {"plugin:window|set_title", "plugin:app|Name", "desktop_info",
                               "plugin:window|title ", "app|name", ""}) {
    EXPECT_TRUE(call(key).empty()) << key;
  }
}

TEST_F(CoreCommands, EveryGrantedShellKeyIsServed) {
  auto tables = build_permission_tables(*url::Url::parse("https://www.vantiro.example/"));
  ASSERT_TRUE(tables);
  for (const auto& [key, entries] : tables->allowed) {
    // The tables also hold the desktop commands, which this dispatcher does not serve.
    if (key.starts_with("plugin:")) {
      EXPECT_EQ(call(key).size(), 1u) << key;
    }
  }
}

}  // namespace
}  // namespace vt::shell
