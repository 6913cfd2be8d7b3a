// Scoped holds of a mutex or a lock file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/lock_file.h"
#include "platform/mutex.h"

namespace ombrelin {

/// A hold that tells how the wait ended and never throws.
class MutexLock {
 public:
  enum class When { Now, Later };

  explicit MutexLock(Mutex& mutex, Milliseconds timeout = kWaitForever, When when = When::Now);
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;
  ~MutexLock() { Unlock(); }

  /// Whether the mutex is held afterwards.
  bool Lock();

  /// Whether the mutex is no longer held afterwards.
  bool Unlock();

  bool IsLocked() const { return state_ == LockState::Held; }
  LockState State() const { return state_; }

 private:
  Mutex& mutex_;
  Milliseconds timeout_;
  LockState state_ = LockState::NotTried;
};

/// A hold that throws `Exception` unless it gets the mutex.
class xMutexLock {
 public:
  xMutexLock(Mutex& mutex, Milliseconds timeout);

  /// Lets go early; throws when that fails.
  void Unlock();

 private:
  MutexLock lock_;
  const Mutex& mutex_;
};

struct BlockFileWait {
  bool RetryForever = true;  ///< whether to go on waiting for a live holder after `MaxAttempts`
  int MaxAttempts = 100;     ///< seconds after which a lock file of another program counts as left behind
};

/// Takes a lock file, logging the wait. `SharingViolation` when it gave up; a missing directory fails at once.
FileResult<LockFile> WaitForAccessToFile_Ex(std::string_view path, BlockFileWait wait, bool write_owner);

/// A lock file that is held until this is destroyed. Failures go to the debug log and the event log.
class BlockFileLock {
 public:
  BlockFileLock() = default;
  explicit BlockFileLock(std::string_view path, BlockFileWait wait = {});
  BlockFileLock(const BlockFileLock&) = delete;
  BlockFileLock& operator=(const BlockFileLock&) = delete;
  ~BlockFileLock() { Unlock(); }

  /// Locks a file in `folder`, which is created when missing. Whether it is held afterwards.
  bool PerformLock(std::string_view folder, std::string_view file_name, BlockFileWait wait = {});

  bool IsLocked() const { return file_.has_value(); }
  bool TimedOut() const { return timed_out_; }

 private:
  void Lock(std::string_view path, BlockFileWait wait);
  void Unlock();

  std::string path_;
  std::optional<LockFile> file_;
  bool timed_out_ = false;
};

}  // namespace ombrelin
