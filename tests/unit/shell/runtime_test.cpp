#include "shell/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace vt::shell {
namespace {

TEST(AsyncRuntime, RunsTasksOffTheCallingThreadAndHandsWorkToTheMainThread) {
  std::vector<std::function<void()>> posted;
  std::mutex posted_lock;
  AsyncRuntime runtime([&](std::function<void()> fn) {
    std::lock_guard lock(posted_lock);
    posted.push_back(std::move(fn));
  });
  std::promise<std::thread::id> ran;
  runtime.spawn([&] {
    runtime.post_to_main([] {});
    ran.set_value(std::this_thread::get_id());
  });
  EXPECT_NE(ran.get_future().get(), std::this_thread::get_id());
  runtime.shutdown();
  EXPECT_EQ(posted.size(), 1u);
}

TEST(AsyncRuntime, ShutdownWakesSleepersAndRefusesNewTasks) {
  AsyncRuntime runtime([](std::function<void()>) {});
  std::promise<void> sleeping;
  std::atomic<int> slept = -1;
  runtime.spawn([&] {
    sleeping.set_value();
    slept = runtime.sleep_for(std::chrono::hours(1)) ? 1 : 0;
  });
  sleeping.get_future().wait();
  runtime.shutdown();  // returns only once the sleeper has ended
  EXPECT_EQ(slept, 0);
  EXPECT_FALSE(runtime.sleep_for(std::chrono::hours(1)));

  std::atomic<bool> late = false;
  runtime.spawn([&] { late = true; });
  runtime.shutdown();
  EXPECT_FALSE(late);
}

}  // namespace
}  // namespace vt::shell
