/*
 * Finds the allocator's period by name once, at construction, and keeps its address and starting
 * value only if the symbol passes the type check; relax() then switches between that value and the
 * slow one, or does nothing without an address.
 */
#include "shell/linux/allocator_pace.hpp"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace vt::shell {

namespace {

using Period = std::atomic_ref<double>;
static_assert(Period::is_always_lock_free, "the period must be one plain 8-byte access");

}  // namespace

bool is_double_variable(const void* address) {
  Dl_info info{};
  void* entry = nullptr;  // the symbol's entry in its object's dynamic symbol table
  // dladdr1 also resolves an address inside a symbol, so one 4 bytes into a variable is turned
  // away by the dli_saddr comparison.
  if (!address || dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0 || !entry ||
      info.dli_saddr != address) {
    return false;
  }
  const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
  // ELF32_ST_TYPE and ELF64_ST_TYPE are the same.
  return ELF64_ST_TYPE(symbol->st_info) == STT_OBJECT && symbol->st_size == sizeof(double) &&
         reinterpret_cast<std::uintptr_t>(address) % Period::required_alignment == 0;
}

AllocatorPace::AllocatorPace() {
  void* found = dlsym(RTLD_DEFAULT, scavenge_period_symbol);
  if (!found) return;
  if (!is_double_variable(found)) {
    std::fprintf(stderr,
                 "Vantiro Ops: the web engine's %s is not an aligned 8-byte variable; left "
                 "alone, its allocator keeps its own pace\n",
                 scavenge_period_symbol);
    return;
  }
  period_ = static_cast<double*>(found);
  // Must precede the first write: read while relaxed, 3000 would be kept as the engine's own
  // period.
  engine_period_ = Period(*period_).load(std::memory_order_relaxed);
}

void AllocatorPace::relax(bool relaxed) {
  if (!period_) return;
  // Relaxed ordering is enough because no other data is published along with the period.
  Period(*period_).store(relaxed ? relaxed_scavenge_period_ms : engine_period_,
                         std::memory_order_relaxed);
}

}  // namespace vt::shell
