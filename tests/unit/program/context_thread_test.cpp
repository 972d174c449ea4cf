/*
 * Runs small build functions through build_on_context_thread and checks the thread they ran on and
 * the result handed back, whether a context or an error text.
 */
#include "src/app/context_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

namespace vt {
namespace {

TEST(ContextThread, BuildsOnANamedThreadWithAnEightMebibyteStackAndWaits) {
  // Written on the other thread and read here without a lock, which is sound only because the call
  // returns after the build has finished.
  size_t stack = 0;
  char name[32] = {};
  std::thread::id builder;
  auto result = build_on_context_thread([&]() -> std::expected<AppContext, std::string> {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    pthread_getname_np(pthread_self(), name, sizeof name);
    builder = std::this_thread::get_id();
    return AppContext{};
  });
  ASSERT_TRUE(result);
  // The size is a lower bound; a larger stack passes as well.
  EXPECT_GE(stack, context_stack_size);
  EXPECT_STREQ(name, "vt-context");
  EXPECT_NE(builder, std::this_thread::get_id());
}

TEST(ContextThread, PassesTheBuildErrorOn) {
  auto result = build_on_context_thread(
      []() -> std::expected<AppContext, std::string> { return std::unexpected("broken"); });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "broken");
}

}  // namespace
}  // namespace vt
