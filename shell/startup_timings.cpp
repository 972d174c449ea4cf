/*
 * Collects steps from several threads under a mutex and prints them as a table sorted by start.
 * Times are stored relative to origin_, so a step begun 20 ms after it and lasting 5 ms prints as
 * 20.0 and +5.0.
 */
#include "shell/startup_timings.hpp"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <tuple>

namespace vt::shell {

void StartupTimings::step(std::string name, Clock::time_point begin, std::string_view thread) {
  // Read before the lock is taken, so waiting for the mutex does not count towards the step.
  const auto end = Clock::now();
  std::lock_guard lock(mutex_);
  steps_.push_back({std::move(name), std::string(thread), begin - origin_, end - begin});
}

void StartupTimings::mark(std::string name, std::string_view thread) {
  step(std::move(name), Clock::now(), thread);
}

std::string StartupTimings::report() const {
  std::vector<Step> steps;
  {
    std::lock_guard lock(mutex_);
    // Copied so that sorting and formatting do not hold up threads that are still recording.
    steps = steps_;
  }
  // By start, in recording order among equals (std::stable_sort would do, but its buffer
  // helper is deprecated in this standard library).
  std::vector<std::size_t> order(steps.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::ranges::sort(order, [&steps](std::size_t a, std::size_t b) {
    return std::tie(steps[a].begin, a) < std::tie(steps[b].begin, b);
  });
  const auto ms = [](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  };
  std::string out = "start-up timings (ms from entry):\n";
  char line[256];
  for (std::size_t i : order) {
    const Step& s = steps[i];
    std::snprintf(line, sizeof line, "  %8.1f  %+8.1f  %-10s %s\n", ms(s.begin), ms(s.length),
                  s.thread.c_str(), s.name.c_str());
    out += line;
  }
  return out;
}

bool timings_requested(std::span<const std::string> args, const char* env_value) {
  // An unset, empty or "0" variable does not switch the timings off; the arguments are still
  // searched for the flag.
  if (env_value && *env_value && std::string_view(env_value) != "0") return true;
  return std::ranges::find(args, timings_flag) != args.end();
}

}  // namespace vt::shell
