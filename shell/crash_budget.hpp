// When a window brings its page back after the page's process ended. A page that ends its
// process at every load would otherwise reload for ever and keep a core busy: reloads after a
// crash come from a small budget, later ones after longer waits, and the budget refills only
// after a stretch of healthy running (a crash loop loads fine every time, so a finished load
// proves nothing). When it is spent the window shows its stopped page instead.
#pragma once

#include <chrono>
#include <iterator>
#include <optional>

namespace vt::shell {

class CrashBudget {
 public:
  using Clock = std::chrono::steady_clock;

  // The waits before the reloads after crashes in a row; their count is the budget.
  static constexpr std::chrono::seconds delays[] = {
      std::chrono::seconds(0), std::chrono::seconds(2), std::chrono::seconds(8)};
  // Running this long without a crash since the last reload or retry refills the budget.
  static constexpr std::chrono::seconds healthy_stretch{60};

  struct Step {
    bool stop = false;              // show the stopped page; no reload
    std::chrono::seconds delay{0};  // otherwise: reload after this wait
    friend bool operator==(const Step&, const Step&) = default;
  };

  // The page's process crashed or was killed.
  [[nodiscard]] Step crashed(Clock::time_point now);
  // The engine ended the process for using too much memory: reloads at once and costs
  // nothing, unless it happened before within the healthy stretch; then it is a crash.
  [[nodiscard]] Step exceeded_memory(Clock::time_point now);
  // The user or the program asked for the page again (the stopped page's button, a deep
  // link, the tray's open). With the budget spent, the load that follows is one try: a crash
  // before the healthy stretch goes straight back to the stopped page, and the full budget
  // comes back only after healthy running. Otherwise nothing changes.
  void retried(Clock::time_point now);

 private:
  static constexpr int budget = static_cast<int>(std::size(delays));
  int used_ = 0;                                 // reloads spent since the budget was full
  std::optional<Clock::time_point> started_;     // the last reload or retry
  std::optional<Clock::time_point> memory_end_;  // the last memory-limit end
};

}  // namespace vt::shell
