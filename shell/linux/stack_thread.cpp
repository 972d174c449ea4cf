/*
 * Runs a callable on a POSIX thread with a stack size the caller picks. start() puts the name and
 * body in a heap-held Native, which the new thread reads through a raw pointer. The destructor
 * joins before that Native is freed, so it blocks until the body returns.
 */
#include "shell/stack_thread.hpp"

#include <pthread.h>

namespace vt::shell {

struct StackThread::Native {
  explicit Native(std::string n, std::function<void()> b)
      : name(std::move(n)), body(std::move(b)) {}
  std::string name;
  std::function<void()> body;
  pthread_t thread{};
  bool joined = false;

  static void* run(void* self) {
    auto* native = static_cast<Native*>(self);
    // Linux keeps 15 characters of a thread's name.
    pthread_setname_np(pthread_self(), native->name.substr(0, 15).c_str());
    native->body();
    return nullptr;
  }
};

StackThread::StackThread(std::unique_ptr<Native> native) : native_(std::move(native)) {}

std::unique_ptr<StackThread> StackThread::start(std::size_t stack_size, const std::string& name,
                                                std::function<void()> body) {
  auto native = std::make_unique<Native>(name, std::move(body));
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return nullptr;
  const bool created = pthread_attr_setstacksize(&attr, stack_size) == 0 &&
                       pthread_create(&native->thread, &attr, Native::run, native.get()) == 0;
  pthread_attr_destroy(&attr);
  // No thread was started, so native and the body it holds are freed on return.
  if (!created) return nullptr;
  return std::unique_ptr<StackThread>(new StackThread(std::move(native)));
}

void StackThread::join() {
  // Joining a pthread twice is undefined, and the destructor calls this again after an explicit
  // join.
  if (native_->joined) return;
  pthread_join(native_->thread, nullptr);
  native_->joined = true;
}

StackThread::~StackThread() {
  join();
}

}  // namespace vt::shell
