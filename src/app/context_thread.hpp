// Builds the application context on a worker thread with a large stack. The caller may go
// on with other start-up work and wait for the result only where it needs it.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/context/app_context.hpp"

namespace vt {

inline constexpr std::size_t context_stack_size = 8 * 1024 * 1024;  // 8 MiB

using ContextBuild = std::function<std::expected<AppContext, std::string>()>;

// A build running on a thread named "vt-context" with an 8 MiB stack.
class ContextThread {
 public:
  // Starts `build`; fails with "unable to create thread with 8MiB stack".
  [[nodiscard]] static std::expected<std::unique_ptr<ContextThread>, std::string> start(
      ContextBuild build);
  ~ContextThread();  // waits for the build
  ContextThread(const ContextThread&) = delete;
  ContextThread& operator=(const ContextThread&) = delete;

  // Waits for the build (once; later calls answer the same result).
  std::expected<AppContext, std::string>& wait();

 private:
  explicit ContextThread(ContextBuild build) : build_(std::move(build)) {}
  static void* run(void* self);

  ContextBuild build_;
  pthread_t thread_{};
  bool joined_ = false;
  std::optional<std::expected<AppContext, std::string>> result_;
};

// Runs `build` on its thread and waits for it.
std::expected<AppContext, std::string> build_on_context_thread(const ContextBuild& build);

}  // namespace vt
