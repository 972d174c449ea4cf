// Background tasks, sleeps that end at shutdown, and hand-over to the main thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace vt::shell {

class AsyncRuntime {
 public:
  using Poster = std::function<void(std::function<void()>)>;

  // `post_to_main` queues a function for the main thread's event loop.
  explicit AsyncRuntime(Poster post_to_main);
  ~AsyncRuntime();
  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;

  // Runs `task` on a worker thread of its own. Ignored after shutdown.
  void spawn(std::function<void()> task);

  // Sleeps on the calling worker; answers false at once when the runtime shuts down.
  bool sleep_for(std::chrono::milliseconds duration);

  void post_to_main(std::function<void()> fn) const { post_(std::move(fn)); }

  // True once shutdown has begun: long transfers poll it to end early.
  bool stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
  }

  // Wakes every sleeper and waits for all tasks to end.
  void shutdown();

 private:
  struct Worker {
    std::thread thread;
    bool done = false;
  };
  void reap_locked();

  Poster post_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::list<std::shared_ptr<Worker>> workers_;
};

}  // namespace vt::shell
