/*
 * Drives SpellingHold, a state machine that answers each event with the step its owner should
 * take, through fixed event lists. No real timer runs: a timer event stands for the moment it
 * would fire. Each case compares the whole list of steps and the final loaded state, so a step too
 * many or too few fails it.
 */
#include "shell/spelling_hold.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vt::shell {
namespace {

enum class Event { field, shown, hidden, timer };
using Step = SpellingStep;

// Runs the events through a fresh hold; the steps it answered, and whether it ends loaded.
struct Outcome {
  std::vector<Step> steps;
  bool loaded;
  // Lets EXPECT_EQ compare steps and final state in one go.
  bool operator==(const Outcome&) const = default;
};

// Every event adds exactly one step, Step::nothing included, so the expected list is as long as
// the event list.
Outcome run(const std::vector<Event>& events) {
  SpellingHold hold;
  Outcome out{{}, false};
  for (Event e : events) {
    switch (e) {
      case Event::field:
        out.steps.push_back(hold.caret_in_field());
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
  // Read after the last event: release_later alone leaves the dictionaries loaded, and only
  // release_now ends that.
  out.loaded = hold.loaded();
  return out;
}

TEST(SpellingHold, LoadsAtTheFirstFieldInViewAndLetsGoWhileNothingIsShown) {
  using enum Event;
  // One timer event serves both waits, and what came before decides its meaning: after load_soon
  // it loads, after release_later it releases. Once the wait is over or stopped, a timer event
  // must do nothing. For field, shown, field, timer the second field loads at once, so the timer
  // finds no work left.
  const struct {
    const char* name;
    std::vector<Event> events;
    Outcome expected;
  } cases[] = {
      {"shown, no field yet: nothing", {shown}, {{Step::nothing}, false}},
      {"the first field loads them",
       {shown, field, field},
       {{Step::nothing, Step::load_now, Step::nothing}, true}},
      {"a field while hidden waits for the window",
       {field, shown, timer},
       {{Step::nothing, Step::load_soon, Step::load_now}, true}},
      {"a field while the short wait runs",
       {field, shown, field, timer},
       {{Step::nothing, Step::load_soon, Step::load_now, Step::nothing}, true}},
      {"hidden again before the short wait ends",
       {field, shown, hidden, timer},
       {{Step::nothing, Step::load_soon, Step::stop_timer, Step::nothing}, false}},
      {"hidden for a while: released",
       {shown, field, hidden, timer},
       {{Step::nothing, Step::load_now, Step::release_later, Step::release_now}, false}},
      {"back before the release: kept",
       {shown, field, hidden, shown, timer},
       {{Step::nothing, Step::load_now, Step::release_later, Step::stop_timer, Step::nothing},
        true}},
      {"back after the release: only the next field loads them",
       {shown, field, hidden, timer, shown, field},
       {{Step::nothing, Step::load_now, Step::release_later, Step::release_now, Step::nothing,
         Step::load_now},
        true}},
      {"repeated reports change nothing",
       {shown, shown, field, hidden, hidden},
       {{Step::nothing, Step::nothing, Step::load_now, Step::release_later, Step::nothing}, true}},
      {"hidden without a field: no timer",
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
