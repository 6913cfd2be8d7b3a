// Recursive, timed mutexes, within one process or between several.
#pragma once

#include <memory>
#include <string_view>

#include "platform/clock.h"

namespace ombrelin {

inline constexpr Milliseconds kWaitForever = Milliseconds::max();

enum class LockState {
  Released = -2,
  NotTried = -1,
  Failed = 0,
  Held = 1,
  TimedOut = 2,
  Abandoned = 3,  ///< its owner ended while holding it
};

/// The thread that holds it may take it again. Use it through `MutexLock` or `xMutexLock` (foundation/locks.h).
class Mutex {
 public:
  Mutex();

  /// One mutex for all processes that share the data folder and give the same name. An empty name shares nothing.
  explicit Mutex(std::string_view name);

  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  /// The caller holds the mutex only after `Held`. `Abandoned` is told once, and leaves the mutex free.
  LockState Acquire(Milliseconds timeout);

  /// False when the calling thread does not hold it.
  bool Release();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace ombrelin
