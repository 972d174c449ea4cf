/*
 * A small state machine: each event updates the flags and returns the one step the caller must
 * carry out. At most one timer is pending, and timer_ says which, so the caller needs only a
 * single timer.
 */
#include "shell/spelling_hold.hpp"

#include <utility>

namespace vt::shell {

SpellingStep SpellingHold::caret_in_field() {
  // Noted even while no window is shown, so that shown_changed can start the load later.
  field_ = true;
  if (!shown_ || loaded_) return SpellingStep::nothing;
  loaded_ = true;
  timer_ = Timer::none;  // a pending short wait has nothing left to do when it fires
  return SpellingStep::load_now;
}

SpellingStep SpellingHold::shown_changed(bool any_shown) {
  if (std::exchange(shown_, any_shown) == any_shown) return SpellingStep::nothing;
  if (any_shown) {
    if (timer_ == Timer::release) {
      timer_ = Timer::none;
      return SpellingStep::stop_timer;
    }
    if (!field_ || loaded_) return SpellingStep::nothing;
    timer_ = Timer::load;
    return SpellingStep::load_soon;
  }
  if (timer_ == Timer::load) {
    timer_ = Timer::none;
    return SpellingStep::stop_timer;
  }
  if (!loaded_) return SpellingStep::nothing;
  timer_ = Timer::release;
  return SpellingStep::release_later;
}

SpellingStep SpellingHold::timer_fired() {
  switch (std::exchange(timer_, Timer::none)) {
    case Timer::load:
      loaded_ = true;
      return SpellingStep::load_now;
    case Timer::release:
      loaded_ = false;
      // The field is forgotten too, so showing a window again loads nothing until a caret enters a
      // field.
      field_ = false;
      return SpellingStep::release_now;
    case Timer::none:
      break;
  }
  return SpellingStep::nothing;
}

}  // namespace vt::shell
