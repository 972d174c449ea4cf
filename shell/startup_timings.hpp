// Step times on the way to the first load, printed on request (`--timings` or
// VTOPS_TIMINGS=1) to see what holds the page back. Times count from the program's entry.
#pragma once

#include <chrono>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt::shell {

class StartupTimings {
 public:
  using Clock = std::chrono::steady_clock;

  explicit StartupTimings(Clock::time_point origin = Clock::now()) : origin_(origin) {}

  // A step from `begin` to now; `thread` says where it ran ("main" or a worker's name).
  void step(std::string name, Clock::time_point begin, std::string_view thread = "main");
  // A moment: a step of no length.
  void mark(std::string name, std::string_view thread = "main");

  // One line a step, in the order they began: start and length in milliseconds.
  [[nodiscard]] std::string report() const;

 private:
  struct Step {
    std::string name, thread;
    Clock::duration begin, length;
  };
  Clock::time_point origin_;
  mutable std::mutex mutex_;
  std::vector<Step> steps_;
};

// Times the scope it lives in as one step of `timings` (nothing when that is nullptr).
class TimedStep {
 public:
  TimedStep(StartupTimings* timings, std::string name, std::string_view thread = "main")
      : timings_(timings),
        name_(std::move(name)),
        thread_(thread),
        begin_(StartupTimings::Clock::now()) {}
  ~TimedStep() {
    if (timings_) timings_->step(std::move(name_), begin_, thread_);
  }
  TimedStep(const TimedStep&) = delete;
  TimedStep& operator=(const TimedStep&) = delete;

 private:
  StartupTimings* timings_;
  std::string name_;
  std::string_view thread_;
  StartupTimings::Clock::time_point begin_;
};

// Whether the timings are asked for: `--timings` among the arguments (program path first)
// or VTOPS_TIMINGS set to anything but "" or "0".
[[nodiscard]] bool timings_requested(std::span<const std::string> args, const char* env_value);

inline constexpr std::string_view timings_flag = "--timings";

}  // namespace vt::shell
