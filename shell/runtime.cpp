/*
 * Runs each task on its own thread and waits for them at shutdown. One mutex guards the stop flag,
 * the worker list and the workers' done flags. A finished task marks itself done and a later spawn
 * joins it; shutdown sets the flag and wakes the sleepers before it joins, or a sleeping task
 * would hold it up.
 */
#include "shell/runtime.hpp"

namespace vt::shell {

AsyncRuntime::AsyncRuntime(Poster post_to_main) : post_(std::move(post_to_main)) {}

AsyncRuntime::~AsyncRuntime() {
  shutdown();
}

void AsyncRuntime::spawn(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  reap_locked();
  auto worker = std::make_shared<Worker>();
  worker->thread = std::thread([this, worker, task = std::move(task)] {
    task();
    std::lock_guard done_lock(mutex_);
    worker->done = true;
  });
  workers_.push_back(std::move(worker));
}

// Joins workers whose task has ended, so a long-running process does not pile them up.
void AsyncRuntime::reap_locked() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if ((*it)->done) {
      (*it)->thread.join();  // the task has returned; only the thread's exit remains
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

bool AsyncRuntime::sleep_for(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  // The predicate is tested before waiting, so a sleep begun after shutdown ends at once; true
  // means the full time passed.
  return !wake_.wait_for(lock, duration, [this] { return stopping_; });
}

void AsyncRuntime::shutdown() {
  std::list<std::shared_ptr<Worker>> workers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Taken out under the lock but joined without it, because an ending task needs the mutex to
    // mark itself done.
    workers.swap(workers_);
  }
  wake_.notify_all();
  for (auto& w : workers) {
    if (w->thread.joinable() && w->thread.get_id() != std::this_thread::get_id())
      w->thread.join();
    else if (w->thread.joinable())
      w->thread.detach();
  }
}

}  // namespace vt::shell
