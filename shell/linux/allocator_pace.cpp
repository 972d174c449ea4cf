#include "shell/linux/allocator_pace.hpp"

#include <dlfcn.h>

namespace vt::shell {

AllocatorPace::AllocatorPace()
    : period_(static_cast<double*>(dlsym(RTLD_DEFAULT, "pas_scavenger_period_in_milliseconds"))) {
  if (period_) engine_period_ = *period_;
}

void AllocatorPace::relax(bool relaxed) {
  if (period_) *period_ = relaxed ? relaxed_scavenge_period_ms : engine_period_;
}

}  // namespace vt::shell
