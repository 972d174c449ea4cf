/*
 * Remembers the input count at the last dismissal: after one at count 5, a page is refused at 5
 * and allowed at 6.
 */
#include "shell/print_gate.hpp"

namespace vt::shell {

bool PrintGate::page_may_print(bool own_document, bool shown, std::uint64_t inputs) const {
  if (!own_document || !shown) return false;
  return !dismissed_at_ || inputs != *dismissed_at_;
}

void PrintGate::dialog_closed(bool printed, std::uint64_t inputs) {
  if (printed) {
    dismissed_at_.reset();
  } else {
    dismissed_at_ = inputs;
  }
}

}  // namespace vt::shell
