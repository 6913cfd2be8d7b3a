// Counts the threads or connections that are inside some stage, so that a shut-down can wait for them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace ombrelin::host {

class Gate {
 public:
  struct Leave {
    void operator()(Gate* gate) const {
      const std::lock_guard lock(gate->mutex_);
      if (--gate->inside_ == 0) gate->empty_.notify_all();
    }
  };

  /// Its holder is inside until it is destroyed.
  using Pass = std::unique_ptr<Gate, Leave>;

  /// Null once the gate is closed.
  Pass Enter() {
    const std::lock_guard lock(mutex_);
    if (closed_) return nullptr;
    ++inside_;
    return Pass(this);
  }

  void Close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }

  /// False when somebody is still inside after `patience`.
  bool WaitUntilEmpty(std::chrono::seconds patience) {
    std::unique_lock lock(mutex_);
    return empty_.wait_for(lock, patience, [this] { return inside_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable empty_;
  int inside_ = 0;
  bool closed_ = false;
};

}  // namespace ombrelin::host
