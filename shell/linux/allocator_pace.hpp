// How eagerly WebKit's allocator hands freed memory back to the system. Its scavenger thread
// wakes ten times a second for about a second after every burst of work (each status call of
// the page, in the UI and in the web process alike), which is most of what the program costs
// while its window is hidden. Hidden, every few seconds is soon enough.
#pragma once

namespace vt::shell {

// Milliseconds between the scavenger's rounds while relaxed (the engine's own: 100).
inline constexpr double relaxed_scavenge_period_ms = 3000;

// The name the allocator exports its period under.
inline constexpr const char* scavenge_period_symbol = "pas_scavenger_period_in_milliseconds";

// Whether `address` is where a loaded object's symbol table puts a data object of exactly a
// double's size, aligned for one. A name found at run time says nothing about what is behind
// it: an engine that changed the variable's type must not have eight bytes written over
// whatever it is now.
[[nodiscard]] bool is_double_variable(const void* address);

// The period is a tunable the allocator exports and reads on every round ("may be set at
// any time"); found at run time, so an engine built without that allocator, or with the
// variable of another type, only loses the saving. The scavenger thread reads it while this
// writes: both are single aligned 8-byte accesses, which is all the allocator relies on.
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
