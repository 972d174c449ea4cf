// How eagerly WebKit's allocator hands freed memory back to the system. Its scavenger thread
// wakes ten times a second for about a second after every burst of work (each status call of
// the page, in the UI and in the web process alike), which is most of what the program costs
// while its window is hidden. Hidden, every few seconds is soon enough.
#pragma once

namespace vt::shell {

// Milliseconds between the scavenger's rounds while relaxed (the engine's own: 100).
inline constexpr double relaxed_scavenge_period_ms = 3000;

// The period is a tunable the allocator exports and reads on every round ("may be set at
// any time"); found at run time, so an engine built without that allocator only loses the
// saving.
class AllocatorPace {
 public:
  AllocatorPace();
  // Relaxed: the slow period; otherwise the engine's own, as found at construction.
  void relax(bool relaxed);
  [[nodiscard]] bool available() const { return period_ != nullptr; }

 private:
  double* period_ = nullptr;
  double engine_period_ = 0;
};

}  // namespace vt::shell
