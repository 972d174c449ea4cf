/*
 * Plays sequences of user actions and engine answers on a FindMatches and checks the label of the
 * find bar after each one. The engine reports how many matches there are, not which one is
 * current, so the position has to be worked out from the moves made since the search began.
 */
#include "shell/find_matches.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt::shell {
namespace {

// One step of what the user and the engine do, and the line the bar shows afterwards.
struct Step {
  enum What { start, start_empty, counted, not_found, found, next, previous } what;
  unsigned total = 0;  // for counted
  std::string label;
};

struct Scenario {
  const char* name;
  std::vector<Step> steps;
};

// Moves made before the count are remembered and wrapped once it is known: two moves forward from
// the first match give 3, and with 2 matches that is 1 again. A new count treats the old position
// the same way: 5 of 5 becomes 2 of 3.
TEST(FindMatches, FollowsSearchesCountsAndMoves) {
  using enum Step::What;
  const Scenario scenarios[] = {
      {"nothing known before the count", {{start, 0, ""}, {counted, 12, "1 von 12"}}},
      {"next and previous wrap around",
       {{start, 0, ""},
        {counted, 3, "1 von 3"},
        {next, 0, "2 von 3"},
        {next, 0, "3 von 3"},
        {next, 0, "1 von 3"},
        {previous, 0, "3 von 3"},
        {previous, 0, "2 von 3"}}},
      {"one match stays the first",
       {{start, 0, ""}, {counted, 1, "1 von 1"}, {next, 0, "1 von 1"}, {previous, 0, "1 von 1"}}},
      {"moves before the count are placed once it comes",
       {{start, 0, ""}, {previous, 0, ""}, {counted, 5, "5 von 5"}, {next, 0, "1 von 5"}}},
      {"several moves before the count",
       {{start, 0, ""}, {next, 0, ""}, {next, 0, ""}, {counted, 2, "1 von 2"}}},
      {"a new text starts at its first match",
       {{start, 0, ""},
        {counted, 4, "1 von 4"},
        {next, 0, "2 von 4"},
        {start, 0, ""},
        {counted, 7, "1 von 7"}}},
      {"no match",
       {{start, 0, ""}, {not_found, 0, "Keine Treffer"}, {counted, 0, "Keine Treffer"}}},
      {"found after none: the count decides",
       {{start, 0, ""},
        {not_found, 0, "Keine Treffer"},
        {next, 0, "Keine Treffer"},
        {found, 0, ""},
        {counted, 2, "2 von 2"}}},
      {"found while placed changes nothing",
       {{start, 0, ""}, {counted, 3, "1 von 3"}, {next, 0, "2 von 3"}, {found, 0, "2 von 3"}}},
      {"a page that changed: the new count decides",
       {{start, 0, ""},
        {counted, 5, "1 von 5"},
        {previous, 0, "5 von 5"},
        {counted, 3, "2 von 3"},
        {not_found, 0, "Keine Treffer"},
        {counted, 2, "2 von 2"}}},
      {"more than the engine counts",
       {{start, 0, ""},
        {counted, 1001, "Mehr als 1000 Treffer"},
        {next, 0, "Mehr als 1000 Treffer"},
        {counted, 4294967295u, "Mehr als 1000 Treffer"}}},
      {"an empty text shows nothing and ignores late answers",
       {{start, 0, ""},
        {counted, 3, "1 von 3"},
        {start_empty, 0, ""},
        {counted, 3, ""},
        {not_found, 0, ""},
        {next, 0, ""}}},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    // The limit up to which totals are taken as exact. 1001 therefore reads "Mehr als 1000
    // Treffer", without a position, and moving on does not change that.
    FindMatches matches(1000);
    for (std::size_t i = 0; i < s.steps.size(); ++i) {
      const Step& step = s.steps[i];
      switch (step.what) {
        case start:
          // The argument says whether the search text is empty. After start(true) the label stays
          // empty, even when a count for the earlier text still comes in.
          matches.start(false);
          break;
        case start_empty:
          matches.start(true);
          break;
        case counted:
          matches.counted(step.total);
          break;
        case not_found:
          matches.not_found();
          break;
        case found:
          matches.found();
          break;
        case next:
          matches.next();
          break;
        case previous:
          matches.previous();
          break;
      }
      // Compared after every step, since a wrong position in between could be hidden by a later
      // count.
      EXPECT_EQ(matches.label(), step.label) << "after step " << i;
    }
  }
}

}  // namespace
}  // namespace vt::shell
