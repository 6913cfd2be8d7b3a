// A few threads that work through one queue and then end. Its owner queues the items, and calls `CreateWorkers` and,
// when that succeeds, `Execute` and `DestroyWorkers`, all on one thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <queue>
#include <thread>
#include <vector>

namespace ombrelin {

class SynchronousThreadPool {
 public:
  static constexpr std::size_t kMaxWorkers = 10;
  /// The logging level from which the pool's steps are logged.
  static constexpr int kLogLevel = 7;

  /// Whatever number the work function knows a piece of work by.
  using Item = std::size_t;
  /// Must not throw.
  using WorkFunction = std::function<void(Item)>;

  ~SynchronousThreadPool() { DestroyWorkers(); }

  void QueueWork(Item item) { queue_.push(item); }

  /// Starts one thread for each item, up to the maximum. False when there is no item, or no thread to be had.
  [[nodiscard]] bool CreateWorkers(WorkFunction function);

  std::size_t Workers() const { return workers_.size(); }

  /// Has each item handled once, and returns when all have been, or half an hour after the last was begun.
  void Execute();

  /// Waits for the threads to end.
  void DestroyWorkers();

 private:
  enum class Stage { Waiting, Executing, Closing };

  void Work(std::size_t worker);
  bool WaitForWork();
  std::optional<Item> TakeItem();

  WorkFunction function_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::queue<Item> queue_;
  Stage stage_ = Stage::Waiting;
  std::size_t exited_ = 0;
};

}  // namespace ombrelin
