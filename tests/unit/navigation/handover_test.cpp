/*
 * Drives link handling through a fake desktop along three routes: the program's own start
 * arguments, JSON payloads announced by the deep link facility, and the arguments of a second
 * launch. Links end as navigations recorded by one fake main window, and the tests read its
 * navigations, calls and visibility back. set_up_link_handover runs before any link is announced
 * or second launch reported, and it also handles the start arguments itself.
 */
#include <gtest/gtest.h>

#include "src/navigation/links.hpp"
#include "src/state/program_record.hpp"
#include "tests/fakes/fake_desktop.hpp"

namespace vt {
namespace {

class Handover : public ::testing::Test {
 protected:
  fakes::FakeDesktop desktop{app_config()};
  fakes::FakeWindow* window = nullptr;

  void SetUp() override {
    desktop.app.state().manage(
        std::make_shared<ProgramRecord>(*url::Url::parse("https://www.vantiro.example/")));
    shell::WindowOptions main;
    main.label = "main";
    // Hidden at first, so a visible window later on can only be the work of the handover.
    main.visible = false;
    window = static_cast<fakes::FakeWindow*>(*desktop.windows.create(std::move(main)));
  }
};

TEST_F(Handover, StartLinksAreHandledAtSetup) {
  desktop.deep_link.own_args = {"vantiro-ops", "vantiro-ops://open?path=/operator/start"};
  set_up_link_handover(desktop.app);
  EXPECT_EQ(desktop.deep_link.registrations, 1);
  EXPECT_EQ(window->navigations,
            std::vector<std::string>{"https://www.vantiro.example/operator/start"});
  EXPECT_TRUE(window->visible);
}

TEST_F(Handover, UnusableLinksNeverBringTheWindowForward) {
  desktop.deep_link.fail_register = true;  // registration errors are ignored
  desktop.deep_link.own_args = {"vantiro-ops", "vantiro-ops://open?path=/operatorx"};
  set_up_link_handover(desktop.app);
  // The payload holding 5 is dropped whole, although its first element alone would be a usable
  // link to /operator.
  for (const std::string payload :
       {R"(["vantiro-ops://open?path=//x"])", R"(not json)", R"({"a":1})",
        R"(["vantiro-ops://open", 5])", R"(["vantiro-ops://OPEN"])"}) {
    desktop.deep_link.announce(payload);
  }
  EXPECT_TRUE(window->navigations.empty());
  EXPECT_TRUE(window->calls.empty());
  EXPECT_FALSE(window->visible);

  // The same window still takes good links after the refused ones, in payload order, and a link
  // without a path goes to /operator.
  desktop.deep_link.announce(R"(["vantiro-ops://open","vantiro-ops://open?path=/en/operator"])");
  EXPECT_EQ(window->navigations,
            (std::vector<std::string>{"https://www.vantiro.example/operator",
                                      "https://www.vantiro.example/en/operator"}));
}

TEST_F(Handover, SecondLaunchHandsOverThenShowsTheWindow) {
  set_up_link_handover(desktop.app);
  const struct {
    std::vector<std::string> args;
    size_t navigations;  // a lone link is handled twice: event, then the program's own loop
  } cases[] = {
      {{"vantiro-ops", "vantiro-ops://open?path=/operator/x"}, 2},
      {{"vantiro-ops", "--hidden", "vantiro-ops://open?path=/operator/x"}, 1},
      {{"vantiro-ops"}, 0},
      {{"vantiro-ops", "vantiro-ops:"}, 0},  // 11 bytes, but no host
      {{"vantiro-ops", "https://www.vantiro.example/operator"}, 0},
  };
  // The cases share one window, so its records are cleared each time. Even with no usable link,
  // the launch ends by showing and focusing the window.
  for (const auto& c : cases) {
    window->navigations.clear();
    window->calls.clear();
    window->visible = false;
    on_second_launch(desktop.app, c.args, "/tmp");
    EXPECT_EQ(window->navigations.size(), c.navigations) << ::testing::PrintToString(c.args);
    EXPECT_EQ(window->calls.back(), "focus");
    EXPECT_TRUE(window->visible);
  }
}

}  // namespace
}  // namespace vt
