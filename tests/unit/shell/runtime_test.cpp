#include "shell/runtime.hpp"

#include "shell/head_start.hpp"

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

// The result is made exactly once: on the worker when it got there first, else by the caller.
TEST(HeadStart, MakesTheResultOnceWhereverItBegins) {
  for (const bool shut_down : {false, true}) {
    SCOPED_TRACE(shut_down ? "runtime shut down: the caller makes it" : "the worker makes it");
    AsyncRuntime runtime([](std::function<void()>) {});
    if (shut_down) runtime.shutdown();
    std::atomic<int> made = 0;
    std::thread::id maker;
    std::promise<void> begun;
    HeadStart<std::string> ahead(runtime, [&] {
      ++made;
      maker = std::this_thread::get_id();
      begun.set_value();
      return std::string("pixmaps");
    });
    if (!shut_down) begun.get_future().wait();  // the worker got there first
    EXPECT_EQ(ahead.take(), "pixmaps");
    EXPECT_EQ(made, 1);
    EXPECT_EQ(maker == std::this_thread::get_id(), shut_down);
    runtime.shutdown();  // the worker, if any, has ended: still made once
    EXPECT_EQ(made, 1);
  }
}

}  // namespace
}  // namespace vt::shell
