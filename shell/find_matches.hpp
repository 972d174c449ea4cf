// Where a find-in-page bar stands among the page's matches, and the line it shows for that.
// Engines count the matches but do not say which one is selected, so the bar keeps the
// position itself: it moves with next/previous and wraps around at the ends, as the engine's
// search does.
#pragma once

#include <string>

namespace vt::shell {

class FindMatches {
 public:
  // Counts above `limit` are not told apart: the engine stops counting there.
  explicit FindMatches(unsigned limit) : limit_(limit) {}

  // A new search text: its first match becomes the current one. An empty text clears.
  void start(bool empty_text);
  // The engine's count for the current text; a count above the limit means "more".
  void counted(unsigned total);
  // The engine found no match for the current text (after a start, next or previous).
  void not_found();
  // The engine found a match: a "none" from before no longer holds (the page changed), and
  // the count that follows places the position.
  void found();
  void next();
  void previous();

  // "" without a text or before the count is known, "Keine Treffer", "3 von 12", or
  // "Mehr als 1000 Treffer" (the position among so many is not known).
  [[nodiscard]] std::string label() const;
  // The current match, 1-based; 0 while it is not known.
  [[nodiscard]] unsigned current() const;
  // The engine has said that the text is not in the page.
  [[nodiscard]] bool nothing_found() const { return searching_ && known_ && total_ == 0; }

 private:
  // Whether the count is known and small enough to place the position in it.
  bool placed() const { return known_ && total_ > 0 && total_ <= limit_; }
  void wrap();

  unsigned limit_;
  bool searching_ = false;  // a text is searched for
  bool known_ = false;      // total_ holds the engine's count for it
  unsigned total_ = 0;      // above limit_: more than the limit
  // 1 is the first match. Before the count is known, moving back from the first match goes
  // to 0 (the last), -1 (the one before it) and so on.
  long position_ = 0;
};

}  // namespace vt::shell
