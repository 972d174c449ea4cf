/*
 * Counts crashes against the list of delays: crashes in quick succession wait 0, 2 and 8 seconds,
 * and the fourth stops.
 */
#include "shell/crash_budget.hpp"

namespace vt::shell {

CrashBudget::Step CrashBudget::crashed(Clock::time_point now) {
  if (started_ && now - *started_ >= healthy_stretch) used_ = 0;
  if (used_ >= budget) return Step{.stop = true, .delay = {}};
  const std::chrono::seconds delay = delays[used_++];
  // Dated at the end of the wait, so the delay itself does not count as healthy running.
  started_ = now + delay;
  return Step{.stop = false, .delay = delay};
}

CrashBudget::Step CrashBudget::exceeded_memory(Clock::time_point now) {
  const bool again = memory_end_ && now - *memory_end_ < healthy_stretch;
  memory_end_ = now;
  if (again) return crashed(now);
  return Step{.stop = false, .delay = {}};
}

void CrashBudget::retried(Clock::time_point now) {
  if (used_ >= budget) started_ = now;
}

}  // namespace vt::shell
