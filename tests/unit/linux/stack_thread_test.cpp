/*
 * Checks that build_on_context_thread runs the given function on a separate, named thread with a
 * large stack, returns only once it has finished, and hands its result or error back to the
 * caller.
 */
#include "shell/context_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

namespace vt::shell {
namespace {

// glibc sizes new threads from RLIMIT_STACK (often 8 MiB already), so the process default is
// lowered for the test: only an explicit stack size on the context thread then reaches 8 MiB.
class SmallDefaultStack {
 public:
  SmallDefaultStack() {
    // Saved first, so that the destructor can restore the process-wide default for later tests.
    pthread_getattr_default_np(&saved_);
    pthread_attr_t small;
    pthread_attr_init(&small);
    // 256 KiB, far below the 8 MiB asserted later, so an inherited default cannot pass.
    pthread_attr_setstacksize(&small, 256 * 1024);
    lowered_ = pthread_setattr_default_np(&small) == 0;
    pthread_attr_destroy(&small);
  }
  ~SmallDefaultStack() {
    pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
  }
  SmallDefaultStack(const SmallDefaultStack&) = delete;
  SmallDefaultStack& operator=(const SmallDefaultStack&) = delete;
  bool lowered() const { return lowered_; }

 private:
  pthread_attr_t saved_{};
  bool lowered_ = false;
};

TEST(ContextThread, BuildsOnANamedThreadWithAnEightMebibyteStackAndWaits) {
  const SmallDefaultStack small_default;
  // If the default could not be lowered, the stack check would prove nothing.
  ASSERT_TRUE(small_default.lowered());
  size_t stack = 0;
  char name[32] = {};
  std::thread::id builder;
  // Writes to the caller's locals by reference, which works only because the call waits for the
  // thread to finish.
  auto result = build_on_context_thread([&]() -> std::expected<BuiltContext, std::string> {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    pthread_getname_np(pthread_self(), name, sizeof name);
    builder = std::this_thread::get_id();
    return BuiltContext{};
  });
  ASSERT_TRUE(result);
  EXPECT_GE(stack, 8u * 1024 * 1024);
  EXPECT_STREQ(name, "vt-context");
  EXPECT_NE(builder, std::this_thread::get_id());
}

TEST(ContextThread, PassesTheBuildErrorOn) {
  auto result = build_on_context_thread(
      []() -> std::expected<BuiltContext, std::string> { return std::unexpected("broken"); });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "broken");
}

}  // namespace
}  // namespace vt::shell
