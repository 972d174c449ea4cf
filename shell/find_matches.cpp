#include "shell/find_matches.hpp"

namespace vt::shell {

void FindMatches::start(bool empty_text) {
  searching_ = !empty_text;
  known_ = false;
  total_ = 0;
  position_ = 1;
}

void FindMatches::counted(unsigned total) {
  if (!searching_) return;
  known_ = true;
  total_ = total;
  wrap();
}

void FindMatches::not_found() {
  if (!searching_) return;
  known_ = true;
  total_ = 0;
}

void FindMatches::found() {
  if (searching_ && known_ && total_ == 0) known_ = false;
}

void FindMatches::next() {
  if (!searching_) return;
  ++position_;
  wrap();
}

void FindMatches::previous() {
  if (!searching_) return;
  --position_;
  wrap();
}

// The engine's search wraps around; so does the position. A count that changed (the page
// changed) puts it where the same wrapping would.
void FindMatches::wrap() {
  if (!placed()) return;
  const long total = total_;
  position_ = ((position_ - 1) % total + total) % total + 1;
}

unsigned FindMatches::current() const {
  if (!placed()) return 0;
  return static_cast<unsigned>(position_);
}

std::string FindMatches::label() const {
  if (!searching_ || !known_) return {};
  if (total_ == 0) return "Keine Treffer";
  if (total_ > limit_) return "Mehr als " + std::to_string(limit_) + " Treffer";
  return std::to_string(current()) + " von " + std::to_string(total_);
}

}  // namespace vt::shell
