// When the spelling dictionaries are held. Loading them takes about 100 ms of the main
// thread and they then hold about 15 MiB of the UI process, for text fields only: many
// sessions (a status board in the tray all day) never type into one. So they load when the
// user first puts the caret into an editable field of a shown window, and they are let go
// when no window has been shown for a while; the next field loads them again. A field the
// page focused while no window was shown loads them shortly after the window is drawn.
#pragma once

#include <chrono>

namespace vt::shell {

enum class SpellingStep {
  nothing,
  load_now,       // load the dictionaries
  load_soon,      // start the (short) timer; when it fires, timer_fired() says what to do
  release_later,  // start the (longer) timer
  release_now,    // let the dictionaries go
  stop_timer,     // the pending timer no longer applies
};

// How long no window must be shown before the dictionaries go, and how long after a
// window is shown again a field focused meanwhile loads them.
inline constexpr std::chrono::seconds spelling_release_after{60};
inline constexpr std::chrono::milliseconds spelling_reload_after{300};

class SpellingHold {
 public:
  // The caret is in an editable field of a page.
  SpellingStep caret_in_field();
  // Whether any window is shown now; called when that changes.
  SpellingStep shown_changed(bool any_shown);
  // The timer started for load_soon or release_later has fired.
  SpellingStep timer_fired();

  [[nodiscard]] bool loaded() const { return loaded_; }

 private:
  enum class Timer { none, load, release };
  bool field_ = false;  // a field had the caret since the dictionaries last went
  bool shown_ = false;
  bool loaded_ = false;
  Timer timer_ = Timer::none;
};

}  // namespace vt::shell
