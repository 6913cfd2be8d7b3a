/*
 * Holds mutexes and lock files for the length of a scope. A `BlockFileLock` goes through
 * `WaitForAccessToFile_Ex` to `WaitForLockFile`, which alternates a logged wait with one attempt
 * to take the file over, until the answer is something other than busy or it gives up. `MutexLock`
 * records the outcome as a state, and `xMutexLock` turns every state but held into an exception.
 */
#include "foundation/locks.h"

#include <algorithm>

#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/settings.h"
#include "platform/file_system.h"

namespace ombrelin {
namespace {

constexpr int kSecondsBetweenReports = 10;

std::string Handle(const Mutex& mutex) { return Printf("%08X", reinterpret_cast<uintptr_t>(&mutex)); }

FileResult<LockFile> WaitAndReport(std::string_view path, int seconds) {
  for (int waited = 0;; waited += kSecondsBetweenReports) {
    // The wait is cut into slices so that each can be logged. 25 seconds give slices of 10, 10 and
    // 5, and the third result is returned because 20 + 10 exceeds 25. With 20 seconds, a last try
    // without waiting follows the two full slices.
    auto lock = LockFile::Acquire(path, Seconds(std::min(kSecondsBetweenReports, seconds - waited)));
    if (!IsLockBusy(lock.Error()) || waited + kSecondsBetweenReports > seconds) return lock;
    DebugLog("[Thread:%ld] WaitForAccessToFile: Blocking on activity file: %s (%d)\n", CurrentThreadId(), path,
             lock.Error());
  }
}

// Gets the lock unless its holder is known to be alive.
FileResult<LockFile> ForceUnlock(std::string_view path) {
  DebugLog("[Thread:%ld] WaitForAccessToFile: Blocking timed out on activity file: %s\n", CurrentThreadId(), path);
  // The holder may have let go since the last try. With no file left there is nothing to take
  // over, and an ordinary attempt will do.
  if (GetFileInfo(path).NotFound()) {
    DebugLog(
        "[Thread:%ld] Warning: Unblocking activity file (%s) succeeded with non-fatal errors. Trying to get block "
        "again.\n",
        CurrentThreadId(), path);
    return LockFile::Acquire(path, Milliseconds(0));
  }
  auto lock = LockFile::Acquire(path, Milliseconds(0), LockFile::Foreign::TakeOver);
  if (lock) DebugLog("[Thread:%ld] WaitForAccessToFile: Unblocked activity file: %s\n", CurrentThreadId(), path);
  return lock;
}

void ReportLiveHolder(std::string_view path, BlockFileWait wait) {
  // Empty when the file cannot be read or its holder wrote no owner text; the message then leaves
  // that part out.
  const std::string owner = ReadFile(path).value_or("");
  DebugLog(
      "[Thread:%ld] Error: Activity file (%s) access could not be obtained within threshold of %ld seconds. %s %s\n",
      CurrentThreadId(), path, wait.MaxAttempts, wait.RetryForever ? "Retrying." : "Giving up.",
      owner.empty() ? "" : " File locked by [" + owner + "].");
}

FileResult<LockFile> WaitForLockFile(std::string_view path, BlockFileWait wait) {
  while (true) {
    // A limit of zero or less counts as one second. Success and lasting errors both leave the loop
    // here, and only a busy lock goes on to the takeover.
    if (auto lock = WaitAndReport(path, std::max(wait.MaxAttempts, 1)); !IsLockBusy(lock.Error())) return lock;
    if (auto lock = ForceUnlock(path); !IsLockBusy(lock.Error())) return lock;
    ReportLiveHolder(path, wait);
    // `BlockFileLock::Lock` recognises a wait that was given up by this very error.
    if (!wait.RetryForever) return FileError::SharingViolation;
  }
}

std::string OwnerText() {
  const SystemTime now = ToSystemTime(ToLocalTime(Now()));
  // A waiting program shows this text in `ReportLiveHolder`. The time is local to the machine that
  // holds the lock.
  return Printf("%02d/%02d/%02d %02d:%02d:%02d %s %s %ld", now.Month, now.Day, now.Year % 100, now.Hour, now.Minute,
                now.Second, GetNodeNetBIOSName(), GetFileNameFromPath(ProgramPath()), CurrentThreadId());
}

}  // namespace

MutexLock::MutexLock(Mutex& mutex, Milliseconds timeout, When when) : mutex_(mutex), timeout_(timeout) {
  if (when == When::Now) Lock();
}

bool MutexLock::Lock() {
  // A mutex already held is not acquired a second time, so one `Unlock` is always enough. After a
  // timeout or a release, the call waits afresh with the same timeout.
  if (!IsLocked()) state_ = mutex_.Acquire(timeout_);
  return IsLocked();
}

bool MutexLock::Unlock() {
  // When the release fails, the state stays `Held`: the caller gets false, and the destructor
  // tries once more.
  if (IsLocked() && mutex_.Release()) state_ = LockState::Released;
  return !IsLocked();
}

xMutexLock::xMutexLock(Mutex& mutex, Milliseconds timeout) : lock_(mutex, timeout), mutex_(mutex) {
  // If this throws, `lock_` is still destroyed, but it is not in the held state and so releases
  // nothing.
  switch (lock_.State()) {
    case LockState::Held:
      return;
    case LockState::TimedOut:
      throw Exception(Printf("Failed to lock mutex %s: request timed out", Handle(mutex)));
    case LockState::Abandoned:
      throw Exception(Printf("Mutex %s was abandoned by another thread", Handle(mutex)));
    default:
      throw Exception(Printf("Failed to lock mutex %s with error %d", Handle(mutex), LastSystemError()));
  }
}

void xMutexLock::Unlock() {
  // Unlocking twice is no error, as a lock that is not held already counts as unlocked.
  if (!lock_.Unlock()) {
    throw Exception(Printf("Failed to unlock mutex %s with error %d", Handle(mutex_), LastSystemError()));
  }
}

FileResult<LockFile> WaitForAccessToFile_Ex(std::string_view path, BlockFileWait wait, bool write_owner) {
  auto lock = WaitForLockFile(path, wait);
  // The owner is written only once the lock is held, so a waiter cannot overwrite the text of the
  // holder.
  if (lock && write_owner) lock->WriteOwner(OwnerText());
  return lock;
}

BlockFileLock::BlockFileLock(std::string_view path, BlockFileWait wait) { Lock(path, wait); }

bool BlockFileLock::PerformLock(std::string_view folder, std::string_view file_name, BlockFileWait wait) {
  // The object holds one file at a time, so the old one is released before `Lock` replaces the
  // path and the handle. A directory that cannot be created shows up as a failed lock.
  Unlock();
  CreateDirectories(folder);
  Lock(JoinPath(folder, file_name), wait);
  return IsLocked();
}

void BlockFileLock::Lock(std::string_view path, BlockFileWait wait) {
  static KeptSetting<bool> write_owner([] { return GetRegistryWord(kServerKey, "Block File Mode") == 1U; });
  path_ = path;
  auto lock = WaitForAccessToFile_Ex(path, wait, write_owner());
  // Tells a holder that did not let go from other failures, such as a missing directory.
  timed_out_ = lock.Error() == FileError::SharingViolation;
  if (lock) {
    file_.emplace(*std::move(lock));
    return;
  }
  // Failure is logged, not thrown, so whoever constructs the lock has to ask `IsLocked` before
  // relying on it.
  const std::string report = PrintArguments(
      "TQ-EXXXX: [Thread:%ld] Error (Class S): BlockFileLock Activity notification handler (WaitForAccessToFile) "
      "failed to obtain a lock on the blockfile (%s).\n",
      {CurrentThreadId(), path}, TextArguments::OnOneLine);
  DebugMessage(report);
  RaiseError(EventType::Error, report);
}

void BlockFileLock::Unlock() {
  if (!file_) return;
  const FileStatus released = file_->Release();
  // The handle goes even when the release failed, so the destructor does not try again. A lock
  // file that has already vanished counts as released.
  file_.reset();
  if (released || released.NotFound()) return;
  DebugLog(
      "UnBlockIndexFileAccess_Notify: [Thread:%ld] was unable to release blockfile lock for file %s. LastError=%ld\n",
      CurrentThreadId(), path_, released.Error());
  DebugLog(
      "TQ-EXXXX: [Thread:%ld] ERROR BlockFileLock: Activity notification handler was able to obtain a lock to the file "
      "(%s) but was unable to gracefully unlock it.\n",
      CurrentThreadId(), path_);
}

}  // namespace ombrelin
