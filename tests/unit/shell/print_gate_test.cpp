/*
 * Asks PrintGate whether a page may print, on a fresh gate and after a dialog was dismissed or
 * used.
 */
#include "shell/print_gate.hpp"

#include <gtest/gtest.h>

namespace vt::shell {
namespace {

TEST(PrintGate, OnlyTheServicesShownPagePrints) {
  const PrintGate gate;
  EXPECT_TRUE(gate.page_may_print(true, true, 0));
  EXPECT_FALSE(gate.page_may_print(false, true, 5)) << "not the service's document";
  EXPECT_FALSE(gate.page_may_print(true, false, 5)) << "window hidden or minimised";
}

TEST(PrintGate, ADismissedDialogComesBackOnlyAfterTheUsersNextInput) {
  PrintGate gate;
  // Dismissed at input mark 3: asking again with 3 is refused, while 4 is allowed because it is
  // newer.
  gate.dialog_closed(false, 3);
  EXPECT_FALSE(gate.page_may_print(true, true, 3)) << "a print() loop right after dismissing";
  EXPECT_TRUE(gate.page_may_print(true, true, 4)) << "the user pressed something since";

  gate.dialog_closed(true, 4);
  EXPECT_TRUE(gate.page_may_print(true, true, 4)) << "printing is no dismissal";
}

}  // namespace
}  // namespace vt::shell
