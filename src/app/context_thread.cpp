/*
 * Runs a build callback on a worker thread and hands its result back through the job object: the
 * thread fills result_, and wait joins it before reading. The join orders that write before the
 * read, so no lock is needed.
 */
#include "src/app/context_thread.hpp"

namespace vt {

std::expected<std::unique_ptr<ContextThread>, std::string> ContextThread::start(
    ContextBuild build) {
  const std::string cannot = "unable to create thread with 8MiB stack";
  std::unique_ptr<ContextThread> job(new ContextThread(std::move(build)));
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return std::unexpected(cannot);
  const bool created = pthread_attr_setstacksize(&attr, context_stack_size) == 0 &&
                       pthread_create(&job->thread_, &attr, run, job.get()) == 0;
  pthread_attr_destroy(&attr);
  if (!created) return std::unexpected(cannot);
  return job;
}

void* ContextThread::run(void* self) {
  auto* job = static_cast<ContextThread*>(self);
  pthread_setname_np(pthread_self(), "vt-context");
  job->result_.emplace(job->build_());
  return nullptr;
}

std::expected<AppContext, std::string>& ContextThread::wait() {
  if (!joined_) {
    pthread_join(thread_, nullptr);
    joined_ = true;
  }
  return *result_;
}

// The thread reaches the job through a raw pointer, so the members must outlive it.
ContextThread::~ContextThread() {
  if (!joined_) pthread_join(thread_, nullptr);
}

std::expected<AppContext, std::string> build_on_context_thread(const ContextBuild& build) {
  auto job = ContextThread::start(build);
  if (!job) return std::unexpected(job.error());
  // The result is moved out before the job is destroyed on return.
  return std::move((*job)->wait());
}

}  // namespace vt
