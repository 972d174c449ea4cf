// Work begun early on a worker so that its result is ready when the main thread needs it,
// without making that thread wait for it any longer than it would have taken itself.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "shell/runtime.hpp"

namespace vt::shell {

template <class T>
class HeadStart {
 public:
  // Begins `make` on a worker of `runtime`.
  HeadStart(AsyncRuntime& runtime, std::function<T()> make)
      : state_(std::make_shared<State>(std::move(make))) {
    runtime.spawn([state = state_] { state->run(); });
  }

  // The result. Whoever comes first computes it: when the worker has not begun (a busy
  // machine, or a runtime that is shutting down) the caller does, otherwise it waits for
  // the worker to finish.
  T take() {
    state_->run();
    std::unique_lock lock(state_->mutex);
    state_->done_cv.wait(lock, [this] { return state_->result.has_value(); });
    return std::move(*state_->result);
  }

 private:
  struct State {
    explicit State(std::function<T()> m) : make(std::move(m)) {}
    void run() {
      {
        std::lock_guard lock(mutex);
        if (claimed) return;
        claimed = true;
      }
      T value = make();
      std::lock_guard lock(mutex);
      result.emplace(std::move(value));
      done_cv.notify_all();
    }
    std::function<T()> make;
    std::mutex mutex;
    std::condition_variable done_cv;
    bool claimed = false;
    std::optional<T> result;
  };
  std::shared_ptr<State> state_;
};

}  // namespace vt::shell
