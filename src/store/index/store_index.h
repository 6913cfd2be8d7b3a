// The handle through which the protocols open, lock and save a folder's index.
//
// There are two ways to work. Either keep the folder locked throughout:
//
//   STOREINDEXTYPE index;
//   if (!StoreIndex_LockAndLoad(index, postoffice, mailbox, folder)) ...
//   ... change rows ...
//   if (!StoreIndex_SaveAndClose(index, SaveIndex::Yes)) ...
//
// or take a snapshot (StoreIndex_GetSnapshot, StoreIndex_Open), change it at leisure, and call
// StoreIndex_SaveChanges, which locks the folder briefly and merges with what others saved.
//
// The folder's lock file is always taken before the handle's mutex. It is not re-entrant: while
// one handle holds it, open no other handle on that folder and run no one-shot operation on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/locks.h"
#include "store/folders/folder_status.h"
#include "store/folders/index_file_lock.h"
#include "store/index/sorted_index.h"

namespace ombrelin {

/// A folder and its index. Ready for use once constructed; destruction releases the lock file and
/// drops unsaved changes.
struct STOREINDEXTYPE {
  std::string Postoffice{};
  std::string Mailbox{};
  std::string Folder{};              ///< as the client names it
  std::string PhysicalFolderPath{};  ///< empty until the paths are set, and for a refused name
  StoreKind MessageClass = StoreKind::Mail;
  SORTEDSTOREINDEXTYPE SortedIndex{};
  bool Dirty = false;               ///< rows were changed since the last save
  FOLDERSTATUSTYPE FolderStatus{};  ///< as of the last commit
  std::optional<IndexFileLock> LockFile{};
  ombrelin::Mutex Mutex{};  ///< for threads that share the handle
};

/// Holds a handle's mutex for a scope. Throws `Exception` when the wait times out.
class StoreIndexMutexLock {
 public:
  explicit StoreIndexMutexLock(STOREINDEXTYPE& index, Milliseconds timeout = kWaitForever)
      : lock_(index.Mutex, timeout) {}

 private:
  xMutexLock lock_;
};

/// Sets the names and the kind; the directory is left for StoreIndex_SetPaths.
void StoreIndex_SetCurrentFolder(STOREINDEXTYPE& index, std::string_view postoffice, std::string_view mailbox,
                                 std::string_view folder, StoreKind kind);

/// Sets the names only.
void StoreIndex_SetFolder(STOREINDEXTYPE& index, std::string_view postoffice, std::string_view mailbox,
                          std::string_view folder);

/// Derives the directory from the names, unless it is set. False for a refused name.
bool StoreIndex_SetPaths(STOREINDEXTYPE& index);

/// Sets the names, derives the directory anew and takes the kind from the folder, unless the handle
/// is set to contact groups. False for a refused name.
bool StoreIndex_SetFolderPaths(STOREINDEXTYPE& index, std::string_view postoffice, std::string_view mailbox,
                               std::string_view folder);

/// Changes the kind of a handle, loaded or not, and of the items selected from it from now on.
void StoreIndex_SetMessageClass(STOREINDEXTYPE& index, StoreKind kind);

/// The handle's names, directory and kind, as its items get them.
ItemLocation StoreIndex_GetLocation(const STOREINDEXTYPE& index);

/// How StoreIndex_LockAndLoad loads.
struct IndexLoadOptions {
  Rescan Scan = Rescan::WhenDirty;
  std::optional<StoreKind> Kind{};  ///< in place of the kind that the folder has by its name
};

/// Sets the paths, asks other processes to commit, takes the folder's lock file and loads the
/// index. The lock stays with the handle until StoreIndex_SaveAndClose. False, with no lock held,
/// for an empty or refused name, a missing directory, or a failed lock or load.
[[nodiscard]] bool StoreIndex_LockAndLoad(STOREINDEXTYPE& index, std::string_view postoffice, std::string_view mailbox,
                                          std::string_view folder, const IndexLoadOptions& options = {});

/// The same, but no lock is held afterwards.
[[nodiscard]] bool StoreIndex_GetSnapshot(STOREINDEXTYPE& index, std::string_view postoffice, std::string_view mailbox,
                                          std::string_view folder, const IndexLoadOptions& options = {});

/// Loads the index of a handle whose paths are set. Unless the handle has the lock, an index that needs no rescan and
/// that the shared cache holds as it is on disk is read without it; any other is loaded under it meanwhile.
[[nodiscard]] bool StoreIndex_LoadFolderIndex(STOREINDEXTYPE& index, Rescan rescan);

enum class IndexOpenMode {
  Reuse = 0,                ///< keep the rows in memory while the file is unchanged, else load
  CheckDirty = 1,           ///< first rescan a changed folder, announcing the open where that is set
  Reindex = 2,              ///< rescan, whatever the flags say
  CheckDirtyQuietly = 4,    ///< as CheckDirty, announcing only a changed folder
  LoadWithoutChecking = 5,  ///< load, ignoring the change flag
};

enum class IndexOpenResult { Failed = 0, Loaded = 1, Reused = 2 };

/// Opens the index of a handle whose paths are set. No lock is held afterwards. Failed when the
/// directory is missing, or the index cannot be locked or read.
[[nodiscard]] IndexOpenResult StoreIndex_Open(STOREINDEXTYPE& index, IndexOpenMode mode);

/// Loads by kind: a loaded calendar or task list is kept, contacts are checked for changes, and all
/// else is loaded without checking.
bool StoreIndex_Get(STOREINDEXTYPE& index);

/// Brings the index in line with the folder's item files, and saves it. Unsaved changes are lost.
bool StoreIndex_Scan(STOREINDEXTYPE& index);

/// Makes the handle's index empty and loaded.
void LoadEmptyIndex(STOREINDEXTYPE& index);

bool StoreIndex_FolderIndexIsLoaded(const STOREINDEXTYPE& index);

/// Drops the rows. Names, paths and a held lock stay.
void StoreIndex_Close(STOREINDEXTYPE& index);

/// Drops the rows and releases the lock file.
void StoreIndex_Release(STOREINDEXTYPE& index);

/// Takes the folder's lock file into the handle; true too when it already has it.
[[nodiscard]] bool StoreIndex_LockAccess(STOREINDEXTYPE& index);

/// Releases it; false when it was not held.
bool StoreIndex_ReleaseLock(STOREINDEXTYPE& index);

void StoreIndex_MarkAsDirty(STOREINDEXTYPE& index);
bool StoreIndex_IsMarkAsDirty(const STOREINDEXTYPE& index);

/// Writes the index, locking meanwhile unless the handle has the lock. After a failure, and when
/// another writer came between, the folder is flagged as changed. False when nothing is loaded or
/// the write failed.
[[nodiscard]] bool StoreIndex_Save(STOREINDEXTYPE& index);

enum class SaveIndex { No, Yes };

/// Saves when asked to, refreshes the folder's counter file (from `counters` when given, and through `counters_file`
/// where the caller read them from it under this lock) and always releases the lock file. The rows stay readable.
/// False only when the write failed.
bool StoreIndex_SaveAndClose(STOREINDEXTYPE& index, SaveIndex save,
                             const std::optional<FOLDERSTATUSTYPE>& counters = std::nullopt,
                             FolderStatusFile* counters_file = nullptr);

/// On whose behalf a commit runs. One for a notice waits only so long for the handle's mutex.
enum class CommitOwner { Request = 0, Notification = 1 };

enum class CommitResult { Failed = 0, Written = 1, NothingToWrite = 2 };

/// Saves a handle that is marked dirty, and refreshes the folder's counter file.
[[nodiscard]] CommitResult StoreIndex_Commit(STOREINDEXTYPE& index, CommitOwner owner = CommitOwner::Request);

/// StoreIndex_CommitItem for every row that a setter changed, then the commit. False when an
/// item's file or the index could not be written.
[[nodiscard]] bool StoreIndex_SaveChanges(STOREINDEXTYPE& index);

/// Writes a row that a setter changed to its item's file and gives it a new modified date. The
/// index is not saved. False when the row carried no change, or the write failed.
[[nodiscard]] bool StoreIndex_CommitItem(IndexItem& item);

/// The last-write time of a folder's index file; nothing when it has none.
std::optional<FileTime> GetIndexModifiedFileTime(std::string_view folder_path, StoreKind kind);

/// That time in seconds since 1970, as decimal text.
std::optional<std::string> StoreIndex_GetSyncKey(const STOREINDEXTYPE& index);

/// The size in kilobytes from which an index file is too large for direct insertion.
uint32_t GetIndexInjectionSizeLimit();

}  // namespace ombrelin
