// Threads that run queued tasks, started as they are needed.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ombrelin {

/// Tasks start in the order they were posted, and must not throw. Any thread may post.
class TaskThreads {
 public:
  TaskThreads(size_t max_threads, size_t max_waiting) : max_threads_(max_threads), max_waiting_(max_waiting) {}

  /// Waits for every task that was posted.
  ~TaskThreads();

  /// False, with the task dropped, when too many are waiting.
  [[nodiscard]] bool Post(std::function<void()> task);

 private:
  void Work();

  const size_t max_threads_;
  const size_t max_waiting_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> waiting_;
  std::vector<std::thread> threads_;
  size_t running_ = 0;
  bool ending_ = false;
};

}  // namespace ombrelin
