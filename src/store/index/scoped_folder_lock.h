// A handle's lock file for the length of one operation.
#pragma once

#include "store/index/store_index.h"

namespace ombrelin {

/// Takes the folder's lock file unless the handle has it, and releases only what it took.
class ScopedFolderLock {
 public:
  explicit ScopedFolderLock(STOREINDEXTYPE& index)
      : index_(index), taken_(!index.LockFile && StoreIndex_LockAccess(index)) {}
  ScopedFolderLock(const ScopedFolderLock&) = delete;
  ScopedFolderLock& operator=(const ScopedFolderLock&) = delete;
  ~ScopedFolderLock() {
    if (taken_) StoreIndex_ReleaseLock(index_);
  }

  bool IsLocked() const { return index_.LockFile.has_value(); }

 private:
  STOREINDEXTYPE& index_;
  bool taken_;
};

}  // namespace ombrelin
