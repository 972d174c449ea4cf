/*
 * Replays timed endings of a page's process on a CrashBudget and checks the step it answers to
 * each. The time is passed in with every call, so minutes of running are tested without waiting.
 * The budget remembers earlier events of the same case, which makes their order and the gaps
 * between them part of the test.
 */
#include "shell/crash_budget.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace vt::shell {
namespace {

using std::chrono::seconds;

// Selects the call made on the budget: crashed, exceeded_memory or retried.
enum class Ending { crash, memory, retry };

struct Event {
  int at;  // seconds since the start
  Ending ending;
  CrashBudget::Step step;  // ignored for a retry
};

// The expected answer "reload after this many seconds". A full budget gives the delays 0, 2 and 8
// in turn before it stops.
constexpr CrashBudget::Step reload(int after) {
  return {.stop = false, .delay = seconds(after)};
}
constexpr CrashBudget::Step stop{.stop = true, .delay = seconds(0)};

// The healthy stretch is 60 seconds and starts when the delayed reload is due. A crash at 4
// answered with a delay of 8 reloads at 12, so a crash at 72 finds a full budget. A crash at 10
// with a delay of 2 reloads at 12, so one at 71 is a second too early and gets the third delay.
TEST(CrashBudget, AnswersEachEndingOfThePagesProcess) {
  const struct {
    const char* name;
    std::vector<Event> events;
  } cases[] = {
      {"a crash loop reloads three times, each later, then stops",
       {{0, Ending::crash, reload(0)},
        {1, Ending::crash, reload(2)},
        {4, Ending::crash, reload(8)},
        {13, Ending::crash, stop},
        {14, Ending::crash, stop}}},
      {"healthy running since the last reload refills the budget",
       {{0, Ending::crash, reload(0)},
        {1, Ending::crash, reload(2)},
        {4, Ending::crash, reload(8)},
        {12 + 60, Ending::crash, reload(0)},
        {73, Ending::crash, reload(2)}}},
      {"the healthy stretch counts from the reload, not from the crash",
       {{0, Ending::crash, reload(0)},
        {10, Ending::crash, reload(2)},
        {10 + 2 + 59, Ending::crash, reload(8)}}},
      {"crashes far apart never run the budget down",
       {{0, Ending::crash, reload(0)},
        {100, Ending::crash, reload(0)},
        {200, Ending::crash, reload(0)},
        {300, Ending::crash, reload(0)},
        {400, Ending::crash, reload(0)}}},
      {"a lone memory-limit end reloads at once and costs nothing",
       {{0, Ending::memory, reload(0)},
        {100, Ending::crash, reload(0)},
        {101, Ending::crash, reload(2)},
        {104, Ending::crash, reload(8)},
        {113, Ending::crash, stop}}},
      {"a memory-limit end again within the stretch is a crash",
       {{0, Ending::memory, reload(0)},
        {30, Ending::memory, reload(0)},
        {31, Ending::memory, reload(2)},
        {34, Ending::memory, reload(8)},
        {43, Ending::memory, stop}}},
      {"memory-limit ends far apart stay free",
       {{0, Ending::memory, reload(0)},
        {60, Ending::memory, reload(0)},
        {120, Ending::memory, reload(0)},
        {121, Ending::crash, reload(0)}}},
      {"a retry after the stop is one try",
       {{0, Ending::crash, reload(0)},
        {1, Ending::crash, reload(2)},
        {4, Ending::crash, reload(8)},
        {13, Ending::crash, stop},
        {20, Ending::retry, {}},
        {21, Ending::crash, stop},
        {30, Ending::retry, {}},
        {30 + 60, Ending::crash, reload(0)},
        {91, Ending::crash, reload(2)}}},
      {"a retry while reloads are left changes nothing",
       {{0, Ending::crash, reload(0)},
        {5, Ending::retry, {}},
        {6, Ending::crash, reload(2)},
        {9, Ending::crash, reload(8)},
        {18, Ending::crash, stop}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh budget for each case, so that no crash of one case counts in the next.
    CrashBudget budget;
    // Well away from the clock's zero, so an event at second 0 differs from a default time point.
    const CrashBudget::Clock::time_point start{seconds(1000)};
    for (const Event& e : c.events) {
      SCOPED_TRACE(e.at);
      const auto now = start + seconds(e.at);
      switch (e.ending) {
        case Ending::crash:
          EXPECT_EQ(budget.crashed(now), e.step);
          break;
        case Ending::memory:
          EXPECT_EQ(budget.exceeded_memory(now), e.step);
          break;
        case Ending::retry:
          // Nothing is returned to compare; what a retry did shows in the answer to the next
          // crash.
          budget.retried(now);
          break;
      }
    }
  }
}

}  // namespace
}  // namespace vt::shell
