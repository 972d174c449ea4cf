// Downloads a window let through before the engine started them: one whose response the
// window judged, or one the user chose in the window's own menu. Each pass admits one download
// of its address, for a few seconds, and none outlives the document it was given for.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vt::shell {

class DownloadPasses {
 public:
  using Clock = std::chrono::steady_clock;

  // Long enough for the engine to start the download it was just told to; too short for a
  // page to aim a download of its own at the same address later.
  static constexpr std::chrono::seconds lifetime{5};
  // A page that asks for many downloads without their start is not owed them all.
  static constexpr std::size_t max_passes = 8;

  void give(std::string_view address, Clock::time_point now);
  // Whether a pass for `address` is still valid at `now`; it is used up if so.
  [[nodiscard]] bool take(std::string_view address, Clock::time_point now);
  // A new document: what was let through for the last one is not the new one's.
  void clear() { passes_.clear(); }

 private:
  struct Pass {
    std::string address;
    Clock::time_point until;
  };
  std::vector<Pass> passes_;
};

}  // namespace vt::shell
