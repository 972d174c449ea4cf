// When the spelling dictionaries are held. Loading them takes about 100 ms of the main
// thread and they then hold about 15 MiB of the UI process, for text fields the user can
// only type into while a window is shown. So they load once the first page has loaded in a
// shown window (a program started hidden waits until it is first shown), and they are let
// go when no window has been shown for a while; a window coming back loads them again
// shortly after it is drawn, not in front of it.
#pragma once

#include <chrono>

namespace vt::shell {

enum class SpellingStep {
  nothing,
  load_now,       // load the dictionaries
  load_soon,      // start the timer; when it fires, timer_fired() says what to do
  release_later,  // start the (longer) timer
  release_now,    // let the dictionaries go
  stop_timer,     // the pending timer no longer applies
};

// How long no window must be shown before the dictionaries go, and how long after a
// window is shown again they come back.
inline constexpr std::chrono::seconds spelling_release_after{60};
inline constexpr std::chrono::milliseconds spelling_reload_after{300};

class SpellingHold {
 public:
  // The first page has loaded (its load committed and finished).
  SpellingStep page_ready();
  // Whether any window is shown now; called when that changes.
  SpellingStep shown_changed(bool any_shown);
  // The timer started for load_soon or release_later has fired.
  SpellingStep timer_fired();

  [[nodiscard]] bool loaded() const { return loaded_; }

 private:
  enum class Timer { none, load, release };
  bool page_ready_ = false;
  bool shown_ = false;
  bool loaded_ = false;
  Timer timer_ = Timer::none;
};

}  // namespace vt::shell
