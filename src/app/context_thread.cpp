#include "src/app/context_thread.hpp"

#include <pthread.h>

#include <optional>

namespace vt {

namespace {

struct Job {
  const std::function<std::expected<AppContext, std::string>()>* build;
  std::optional<std::expected<AppContext, std::string>> result;
};

void* run_job(void* data) {
  auto* job = static_cast<Job*>(data);
  pthread_setname_np(pthread_self(), "vt-context");
  job->result.emplace((*job->build)());
  return nullptr;
}

}  // namespace

std::expected<AppContext, std::string> build_on_context_thread(
    const std::function<std::expected<AppContext, std::string>()>& build) {
  const std::string cannot = "unable to create thread with 8MiB stack";
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return std::unexpected(cannot);
  Job job{&build, std::nullopt};
  pthread_t thread;
  const bool created = pthread_attr_setstacksize(&attr, context_stack_size) == 0 &&
                       pthread_create(&thread, &attr, run_job, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!created) return std::unexpected(cannot);
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

}  // namespace vt
