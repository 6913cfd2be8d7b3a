// The lock file that guards a folder's index against other threads and processes.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

namespace ombrelin {

class LockFile;

inline constexpr std::string_view kIndexLockFile = "_index.blk";
inline constexpr std::string_view kGroupsLockFile = "_groups.blk";

/// A held lock file, released on destruction. It is not re-entrant: a holder that asks for it
/// again waits for itself and fails. It may be released by another thread than took it.
class IndexFileLock {
 public:
  IndexFileLock(IndexFileLock&&) noexcept;
  IndexFileLock& operator=(IndexFileLock&&) noexcept;
  ~IndexFileLock();

  /// Releases the lock early. True when this call deleted the lock file.
  bool UnBlockIndexFileAccess();

 private:
  explicit IndexFileLock(LockFile file);
  friend std::optional<IndexFileLock> WaitForAccessToIndexFile(std::string_view lock_path);

  std::unique_ptr<LockFile> file_;
};

/// Takes the lock file at `lock_path`, waiting about a minute for it, and then takes over one that
/// another program left. Nothing when its directory is missing or a live holder keeps it.
[[nodiscard]] std::optional<IndexFileLock> WaitForAccessToIndexFile(std::string_view lock_path);

/// For readers that take no lock: flags the folder when the lock file at `lock_path` was left by a holder that died,
/// as taking it over would, and removes it. A live holder's lock and another program's file are left as they stand.
void NoticeAbandonedIndexFileLock(std::string_view lock_path);

}  // namespace ombrelin
