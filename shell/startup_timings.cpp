#include "shell/startup_timings.hpp"

#include <algorithm>
#include <cstdio>

namespace vt::shell {

void StartupTimings::step(std::string name, Clock::time_point begin, std::string_view thread) {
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
    steps = steps_;
  }
  std::ranges::stable_sort(steps, {}, &Step::begin);
  const auto ms = [](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  };
  std::string out = "start-up timings (ms from entry):\n";
  char line[256];
  for (const Step& s : steps) {
    std::snprintf(line, sizeof line, "  %8.1f  %+8.1f  %-10s %s\n", ms(s.begin), ms(s.length),
                  s.thread.c_str(), s.name.c_str());
    out += line;
  }
  return out;
}

bool timings_requested(std::span<const std::string> args, const char* env_value) {
  if (env_value && *env_value && std::string_view(env_value) != "0") return true;
  return std::ranges::find(args, timings_flag) != args.end();
}

}  // namespace vt::shell
