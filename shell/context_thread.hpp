// Builds the application context on a worker thread with a large stack. The caller may go
// on with other start-up work and wait for the result only where it needs it.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/acl/tables.hpp"
#include "shell/context/app_context.hpp"
#include "shell/stack_thread.hpp"

namespace vt::shell {

inline constexpr std::size_t context_stack_size = 8 * 1024 * 1024;  // 8 MiB

// What the context thread makes: the application context and the permission tables, which
// are built once, with it.
struct BuiltContext {
  AppContext context;
  PermissionTables tables;
};

using ContextBuild = std::function<std::expected<BuiltContext, std::string>()>;

// A build running on a thread named "vt-context" with an 8 MiB stack.
class ContextThread {
 public:
  // Starts `build`; fails with "unable to create thread with 8MiB stack".
  [[nodiscard]] static std::expected<std::unique_ptr<ContextThread>, std::string> start(
      ContextBuild build);
  ~ContextThread() = default;  // the thread waits for the build
  ContextThread(const ContextThread&) = delete;
  ContextThread& operator=(const ContextThread&) = delete;

  // Waits for the build (once; later calls answer the same result).
  std::expected<BuiltContext, std::string>& wait();

 private:
  explicit ContextThread(ContextBuild build) : build_(std::move(build)) {}

  ContextBuild build_;
  std::optional<std::expected<BuiltContext, std::string>> result_;
  std::unique_ptr<StackThread> thread_;  // last: it ends before the result goes
};

// Runs `build` on its thread and waits for it.
std::expected<BuiltContext, std::string> build_on_context_thread(const ContextBuild& build);

}  // namespace vt::shell
