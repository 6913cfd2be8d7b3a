/*
 * Runs a queue filled beforehand on up to ten threads. Workers start out waiting, Execute releases
 * them by changing the stage, and each takes items until the queue is empty. The owner and the
 * workers share the stage, the queue and the exit count under one mutex and signal through one
 * condition variable.
 */
#include "protocols/activesync/push/synchronous_thread_pool.h"

#include <algorithm>

#include "foundation/debug_log.h"
#include "foundation/errors.h"

namespace ombrelin {
namespace {

constexpr std::chrono::minutes kIdleLifetime(15);
constexpr std::chrono::minutes kCompletionPatience(30);

}  // namespace

bool SynchronousThreadPool::CreateWorkers(WorkFunction function) {
  function_ = std::move(function);
  // 25 items get 10 workers, 3 items get 3. The queue can be read without the lock, as no worker
  // touches it before Execute.
  const std::size_t wanted = std::min(kMaxWorkers, queue_.size());
  // As many as the system grants will do.
  Guarded([&] {
    while (workers_.size() < wanted) workers_.emplace_back(&SynchronousThreadPool::Work, this, workers_.size());
  });
  return !workers_.empty();
}

void SynchronousThreadPool::Execute() {
  std::unique_lock lock(mutex_);
  stage_ = Stage::Executing;
  changed_.notify_all();
  // Keeps the wait below from lasting forever if the workers have idled out with items still
  // queued.
  const auto all_exited = [&] { return exited_ == workers_.size(); };
  changed_.wait(lock, [&] { return queue_.empty() || all_exited(); });

  DebugLogByLevel(kLogLevel, "Threadpool Execute AdviseClose\n");
  // Cuts no work short: TakeItem does not look at the stage, and a worker that wakes only now
  // finds nothing left to do.
  stage_ = Stage::Closing;
  DebugLogByLevel(kLogLevel, "Threadpool Execute Waiting for Completion\n");
  if (!changed_.wait_for(lock, kCompletionPatience, all_exited)) {
    DebugLogByLevel(kLogLevel, "Timed out waiting for threads to complete.\n");
  }
}

void SynchronousThreadPool::DestroyWorkers() {
  {
    const std::lock_guard lock(mutex_);
    stage_ = Stage::Closing;
  }
  changed_.notify_all();
  // Joined without the lock, which each worker needs to count itself out.
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void SynchronousThreadPool::Work(std::size_t worker) {
  if (WaitForWork()) {
    while (const std::optional<Item> item = TakeItem()) function_(*item);
    DebugLogByLevel(kLogLevel, "No more work left for released thread %d\n", worker);
  }
  DebugLogByLevel(kLogLevel, "Closing worker thread.\n");
  const std::lock_guard lock(mutex_);
  ++exited_;
  changed_.notify_all();
}

// False when the worker is to end without any.
bool SynchronousThreadPool::WaitForWork() {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, kIdleLifetime, [&] { return stage_ != Stage::Waiting; })) {
    DebugLogByLevel(kLogLevel, "Thread not signalled for work for 15mins. Closing.\n");
  } else if (stage_ == Stage::Closing) {
    DebugLogByLevel(kLogLevel, "Thread being shut down.\n");
  }
  return stage_ == Stage::Executing;
}

std::optional<SynchronousThreadPool::Item> SynchronousThreadPool::TakeItem() {
  const std::lock_guard lock(mutex_);
  if (queue_.empty()) return std::nullopt;
  const Item item = queue_.front();
  queue_.pop();
  // The last item has only been taken here, not handled, which is why Execute goes on to wait for
  // the exits.
  if (queue_.empty()) changed_.notify_all();
  return item;
}

}  // namespace ombrelin
