/*
 * Runs queued tasks on at most `max_threads_` workers, which share the queue, the running count
 * and the ending flag under `mutex_` and let go of it only while a task runs.
 */
#include "platform/task_threads.h"

#include <system_error>

namespace ombrelin {

TaskThreads::~TaskThreads() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) {
    // A task that ends the process gets here on its own thread, and never goes back.
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();
    } else {
      thread.join();
    }
  }
}

bool TaskThreads::Post(std::function<void()> task) {
  const std::lock_guard lock(mutex_);
  if (waiting_.size() >= max_waiting_) return false;
  // With two threads, one task running and none waiting, 1 >= 2 is false: no thread is started and
  // the idle one takes the task.
  if (threads_.size() < max_threads_ && running_ + waiting_.size() >= threads_.size()) {
    try {
      threads_.emplace_back(&TaskThreads::Work, this);
    } catch (const std::system_error&) {
      // A thread that already exists will get to the task later, so a failed start matters only
      // for the first one.
      if (threads_.empty()) return false;
    }
  }
  waiting_.push_back(std::move(task));
  changed_.notify_one();
  return true;
}

void TaskThreads::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return ending_ || !waiting_.empty(); });
    if (waiting_.empty()) return;
    const std::function<void()> task = std::move(waiting_.front());
    waiting_.pop_front();
    ++running_;
    lock.unlock();
    task();
    lock.lock();
    --running_;
  }
}

}  // namespace ombrelin
