/*
 * Keeps short-lived, single-use passes in the order given; giving and taking both drop the expired
 * ones first.
 */
#include "shell/download_passes.hpp"

#include <algorithm>

namespace vt::shell {

void DownloadPasses::give(std::string_view address, Clock::time_point now) {
  std::erase_if(passes_, [now](const Pass& p) { return p.until <= now; });
  // New passes go to the back, so the front one is the oldest, given up when eight are held.
  if (passes_.size() >= max_passes) passes_.erase(passes_.begin());
  passes_.push_back({std::string(address), now + lifetime});
}

bool DownloadPasses::take(std::string_view address, Clock::time_point now) {
  std::erase_if(passes_, [now](const Pass& p) { return p.until <= now; });
  const auto it = std::ranges::find(passes_, address, &Pass::address);
  if (it == passes_.end()) return false;
  passes_.erase(it);
  return true;
}

}  // namespace vt::shell
