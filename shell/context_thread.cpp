/*
 * Runs a build on a large-stack thread that writes its result into the job object, which the
 * caller reads after joining.
 */
#include "shell/context_thread.hpp"

namespace vt::shell {

std::expected<std::unique_ptr<ContextThread>, std::string> ContextThread::start(
    ContextBuild build) {
  std::unique_ptr<ContextThread> job(new ContextThread(std::move(build)));
  // The lambda keeps a raw pointer, which stays valid when the unique_ptr moves to the caller
  // because the object itself does not move.
  job->thread_ = StackThread::start(context_stack_size, "vt-context",
                                    [raw = job.get()] { raw->result_.emplace(raw->build_()); });
  if (!job->thread_) return std::unexpected(std::string("unable to create thread with 8MiB stack"));
  return job;
}

std::expected<BuiltContext, std::string>& ContextThread::wait() {
  thread_->join();
  return *result_;
}

std::expected<BuiltContext, std::string> build_on_context_thread(const ContextBuild& build) {
  auto job = ContextThread::start(build);
  if (!job) return std::unexpected(job.error());
  return std::move((*job)->wait());
}

}  // namespace vt::shell
