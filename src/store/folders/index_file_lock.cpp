#include "store/folders/index_file_lock.h"

#include <utility>

#include "foundation/debug_log.h"
#include "foundation/files.h"
#include "foundation/settings.h"
#include "platform/ascii.h"
#include "platform/lock_file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "store/folders/flag_files.h"

namespace ombrelin {
namespace {

constexpr Seconds kAttemptLength(1);
constexpr int kAttemptsBeforeStale = 61;
constexpr int kLockDebugLevel = 8;

// With "Index Unblock Mode", an index lock that nobody is seen to hold gets one attempt's grace, not a minute's.
bool TakesOverOrphans(std::string_view lock_path) {
  static KeptSetting<bool> unblock_mode(
      [] { return GetRegistryWord(kProvidersKey, "Index Unblock Mode").value_or(0) != 0; });
  return unblock_mode() && EqualsNoCase(GetFileNameFromPath(lock_path), kIndexLockFile);
}

FileResult<LockFile> TakeOver(std::string_view lock_path) {
  return LockFile::Acquire(lock_path, Milliseconds(0), LockFile::Foreign::TakeOver);
}

FileResult<LockFile> WaitForLock(std::string_view lock_path) {
  for (int attempt = 1; attempt <= kAttemptsBeforeStale; ++attempt) {
    // Only a holder goes away by itself; a folder that refuses the file refuses it on every attempt.
    FileResult<LockFile> lock = LockFile::Acquire(lock_path, kAttemptLength);
    if (lock || !IsLockBusy(lock.Error())) return lock;

    if (lock.Error() == FileError::FileExists && TakesOverOrphans(lock_path)) {
      if (FileResult<LockFile> orphan = TakeOver(lock_path)) {
        WriteStandardOutput("deleted orphan\n");
        return orphan;
      }
    }
  }
  return TakeOver(lock_path);
}

// A holder that died may have consumed the change flag, or changed item files, without saving the index.
LockFile FlagFolderIfTakenOver(LockFile lock, std::string_view lock_path) {
  if (lock.WasTakenOver()) SetDirtyPathNotification(GetParentFromPath(lock_path));
  return lock;
}

}  // namespace

IndexFileLock::IndexFileLock(LockFile file) : file_(std::make_unique<LockFile>(std::move(file))) {}
IndexFileLock::IndexFileLock(IndexFileLock&&) noexcept = default;
IndexFileLock& IndexFileLock::operator=(IndexFileLock&&) noexcept = default;
IndexFileLock::~IndexFileLock() = default;

bool IndexFileLock::UnBlockIndexFileAccess() {
  const std::unique_ptr<LockFile> file = std::move(file_);
  return file && file->Release();
}

std::optional<IndexFileLock> WaitForAccessToIndexFile(std::string_view lock_path) {
  if (FileResult<LockFile> at_once = LockFile::Acquire(lock_path, Milliseconds(0))) {
    return IndexFileLock(FlagFolderIfTakenOver(*std::move(at_once), lock_path));
  }
  FileResult<LockFile> lock = WaitForLock(lock_path);
  if (!lock) return std::nullopt;
  if (DebugLoggingLevel() >= kLockDebugLevel) {
    lock->WriteOwner(Printf("File Locked by Process: %ld, thread: %ld\n", CurrentProcessId(), CurrentThreadId()));
  }
  return IndexFileLock(FlagFolderIfTakenOver(*std::move(lock), lock_path));
}

void NoticeAbandonedIndexFileLock(std::string_view lock_path) {
  if (!FileExists(lock_path)) return;
  if (FileResult<LockFile> lock = LockFile::Acquire(lock_path, Milliseconds(0))) {
    FlagFolderIfTakenOver(*std::move(lock), lock_path).Release();
  }
}

}  // namespace ombrelin
