// Builds the application context on a worker thread with a large stack while the caller
// waits.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

#include "shell/context/app_context.hpp"

namespace vt {

inline constexpr std::size_t context_stack_size = 8 * 1024 * 1024;  // 8 MiB

// Runs `build` on a thread named "vt-context" with an 8 MiB stack and answers its result.
// When the thread cannot be created the error is "unable to create thread with 8MiB stack".
std::expected<AppContext, std::string> build_on_context_thread(
    const std::function<std::expected<AppContext, std::string>()>& build);

}  // namespace vt
