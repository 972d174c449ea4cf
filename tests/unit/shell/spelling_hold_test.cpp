#include "shell/spelling_hold.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vt::shell {
namespace {

enum class Event { page_ready, shown, hidden, timer };
using Step = SpellingStep;

// Runs the events through a fresh hold; the steps it answered, and whether it ends loaded.
struct Outcome {
  std::vector<Step> steps;
  bool loaded;
  bool operator==(const Outcome&) const = default;
};

Outcome run(const std::vector<Event>& events) {
  SpellingHold hold;
  Outcome out{{}, false};
  for (Event e : events) {
    switch (e) {
      case Event::page_ready:
        out.steps.push_back(hold.page_ready());
        break;
      case Event::shown:
        out.steps.push_back(hold.shown_changed(true));
        break;
      case Event::hidden:
        out.steps.push_back(hold.shown_changed(false));
        break;
      case Event::timer:
        out.steps.push_back(hold.timer_fired());
        break;
    }
  }
  out.loaded = hold.loaded();
  return out;
}

TEST(SpellingHold, LoadsBehindTheFirstPageInViewAndLetsGoWhileNothingIsShown) {
  using enum Event;
  const struct {
    const char* name;
    std::vector<Event> events;
    Outcome expected;
  } cases[] = {
      {"a normal start: shown, then the page",
       {shown, page_ready},
       {{Step::nothing, Step::load_now}, true}},
      {"the page before the window is mapped",
       {page_ready, shown, timer},
       {{Step::nothing, Step::load_soon, Step::load_now}, true}},
      {"started hidden: nothing until shown", {page_ready}, {{Step::nothing}, false}},
      {"hidden again before the load timer",
       {page_ready, shown, hidden, timer},
       {{Step::nothing, Step::load_soon, Step::stop_timer, Step::nothing}, false}},
      {"hidden for a while: released",
       {shown, page_ready, hidden, timer},
       {{Step::nothing, Step::load_now, Step::release_later, Step::release_now}, false}},
      {"back before the release: kept",
       {shown, page_ready, hidden, shown, timer},
       {{Step::nothing, Step::load_now, Step::release_later, Step::stop_timer, Step::nothing},
        true}},
      {"back after the release: loaded again shortly after",
       {shown, page_ready, hidden, timer, shown, timer},
       {{Step::nothing, Step::load_now, Step::release_later, Step::release_now, Step::load_soon,
         Step::load_now},
        true}},
      {"repeated reports change nothing",
       {shown, shown, page_ready, page_ready, hidden, hidden},
       {{Step::nothing, Step::nothing, Step::load_now, Step::nothing, Step::release_later,
         Step::nothing},
        true}},
      {"hidden before any page: no timer",
       {shown, hidden},
       {{Step::nothing, Step::nothing}, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.events), c.expected);
  }
}

}  // namespace
}  // namespace vt::shell
