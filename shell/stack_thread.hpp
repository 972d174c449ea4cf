// A thread with a stack of a chosen size, which std::thread cannot ask for. Each platform
// implements it in its own folder (POSIX threads: shell/linux/stack_thread.cpp).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace vt::shell {

class StackThread {
 public:
  // Runs `body` on a new thread named `name` (where the platform names threads) with a stack
  // of `stack_size` bytes. nullptr when no such thread can be made.
  [[nodiscard]] static std::unique_ptr<StackThread> start(std::size_t stack_size,
                                                          const std::string& name,
                                                          std::function<void()> body);
  ~StackThread();  // waits for the body to end
  StackThread(const StackThread&) = delete;
  StackThread& operator=(const StackThread&) = delete;

  // Waits for the body to end; later calls return at once.
  void join();

  struct Native;  // the platform's handle

 private:
  explicit StackThread(std::unique_ptr<Native> native);
  std::unique_ptr<Native> native_;
};

}  // namespace vt::shell
