// The operations of an index handle that write it.
#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "store/folders/flag_files.h"
#include "store/folders/folder_names.h"
#include "store/index/item_kind.h"
#include "store/index/scoped_folder_lock.h"
#include "store/index/store_index.h"

namespace ombrelin {
namespace {

constexpr int kCommitLogLevel = 8;

enum class SaveOutcome { Saved, SavedAfterAnotherWriter, NotLocked, Failed };

Milliseconds gIndexNotificationMutexTimeOut() {
  const std::optional<uint32_t> timeout = GetRegistryWord(kServerKey, "Index Notification Timeout");
  return timeout && *timeout != UINT32_MAX ? Milliseconds(*timeout) : kWaitForever;
}

// The lock file lies in the directory, which another service may have removed since the load.
ScopedFolderLock LockForSaving(STOREINDEXTYPE& index) {
  if (!index.LockFile && !index.PhysicalFolderPath.empty()) CreateDirectories(index.PhysicalFolderPath);
  return ScopedFolderLock(index);
}

// The caller has tried for the lock file, and holds the mutex.
SaveOutcome SaveRows(STOREINDEXTYPE& index) {
  SaveOutcome outcome = SaveOutcome::NotLocked;
  if (index.LockFile) {
    using SaveResult = SORTEDSTOREINDEXTYPE::SaveResult;
    switch (index.SortedIndex.SaveTelling()) {
      case SaveResult::Failed:
        outcome = SaveOutcome::Failed;
        break;
      case SaveResult::Written:
        outcome = SaveOutcome::Saved;
        break;
      case SaveResult::WrittenAfterAnotherWriter:
        outcome = SaveOutcome::SavedAfterAnotherWriter;
        break;
    }
  }
  if (outcome != SaveOutcome::Saved) SetDirtyPathNotification(index.PhysicalFolderPath);
  if (outcome == SaveOutcome::Saved || outcome == SaveOutcome::SavedAfterAnotherWriter) index.Dirty = false;
  return outcome;
}

bool SaveAndLog(STOREINDEXTYPE& index) {
  const std::string& path = index.PhysicalFolderPath;
  if (!index.SortedIndex.IsLoaded()) return false;
  if (path.empty()) {
    index.Dirty = false;
    return true;
  }
  switch (SaveRows(index)) {
    case SaveOutcome::SavedAfterAnotherWriter:
      DebugLog("StoreIndex_Save::Warning: Store Index was modified while being transacted for folder: %s\n", path);
      [[fallthrough]];
    case SaveOutcome::Saved:
      return true;
    case SaveOutcome::NotLocked:
      DebugLog("StoreIndex_Save::Error - Unable to lock index for folder %s\n", path);
      [[fallthrough]];
    case SaveOutcome::Failed:
      DebugLog("StoreIndex_Save::Error - Unable to save index for folder %s\n", path);
  }
  return false;
}

void WriteCounters(STOREINDEXTYPE& index, const std::optional<FOLDERSTATUSTYPE>& counters,
                   FolderStatusFile* counters_file = nullptr) {
  index.FolderStatus = counters ? *counters : index.SortedIndex.GetFolderDetails();
  if (counters_file) {
    counters_file->Write(index.FolderStatus);
  } else {
    SetCacheDetailsToFile(JoinPath(index.PhysicalFolderPath, kFolderStatusFile), index.FolderStatus);
  }
}

bool SaveBeforeClosing(STOREINDEXTYPE& index, const std::optional<FOLDERSTATUSTYPE>& counters,
                       FolderStatusFile* counters_file) {
  const std::string& path = index.PhysicalFolderPath;
  if (path.empty() || !index.SortedIndex.IsLoaded()) return false;

  DebugLogByLevel(kCommitLogLevel, "StoreIndex_SaveAndClose::Committing Index for folder %s\n", path);
  const ScopedFolderLock folder_lock = LockForSaving(index);
  const StoreIndexMutexLock lock(index);
  const SaveOutcome outcome = SaveRows(index);
  if (outcome == SaveOutcome::SavedAfterAnotherWriter) {
    DebugLogByLevel(kCommitLogLevel,
                    "StoreIndex_SaveAndClose::Failed to commit index for folder %s. Index was changed while being "
                    "transacted. Folder will be marked as dirty.\n",
                    path);
    return true;
  }
  if (outcome != SaveOutcome::Saved) {
    DebugLogByLevel(kCommitLogLevel,
                    "StoreIndex_SaveAndClose::Failed to commit index for folder %s. Folder will be marked as dirty.\n",
                    path);
    return false;
  }
  // The file area's counters are its rescan's, which a one-shot change stands in for: they keep its last UID, so
  // that an index lost with it never gives a UID again.
  if (!ContainsNoCase(index.Folder, kFileRootFolderName) || counters) {
    WriteCounters(index, counters, counters_file);
    DebugLogByLevel(kCommitLogLevel, "StoreIndex_SaveAndClose::SetCacheDetailsToFile for folder %s\n", path);
  }
  return true;
}

}  // namespace

bool StoreIndex_Save(STOREINDEXTYPE& index) {
  return Guarded(false, [&] {
    const ScopedFolderLock folder_lock = LockForSaving(index);
    const StoreIndexMutexLock lock(index);
    return SaveAndLog(index);
  });
}

bool StoreIndex_SaveAndClose(STOREINDEXTYPE& index, SaveIndex save, const std::optional<FOLDERSTATUSTYPE>& counters,
                             FolderStatusFile* counters_file) {
  const bool saved =
      save == SaveIndex::No || Guarded(false, [&] { return SaveBeforeClosing(index, counters, counters_file); });
  StoreIndex_ReleaseLock(index);
  return saved;
}

CommitResult StoreIndex_Commit(STOREINDEXTYPE& index, CommitOwner owner) {
  if (!index.Dirty) return CommitResult::NothingToWrite;
  if (index.PhysicalFolderPath.empty()) {
    WriteStandardOutput("WARNING!: StoreIndex Folder has not been set. Commit is ignored\n");
    return CommitResult::Failed;
  }
  return Guarded(CommitResult::Failed, [&] {
    const bool notified = owner == CommitOwner::Notification;
    const ScopedFolderLock folder_lock = LockForSaving(index);
    const StoreIndexMutexLock lock(index, notified ? gIndexNotificationMutexTimeOut() : kWaitForever);
    if (!SaveAndLog(index)) return CommitResult::Failed;

    WriteCounters(index, std::nullopt);
    DebugLogByLevel(kCommitLogLevel,
                    notified ? "StoreIndex_Commit::Notified and Committed Index for folder %s\n"
                             : "StoreIndex_Commit::Committed Index for folder %s\n",
                    index.PhysicalFolderPath);
    return CommitResult::Written;
  });
}

bool StoreIndex_SaveChanges(STOREINDEXTYPE& index) {
  if (!index.SortedIndex.IsLoaded()) return !index.Dirty;
  IndexItemList unsaved = index.SortedIndex.SelectUnsaved();
  if (unsaved.empty() && !index.Dirty) return true;

  // Under the folder's lock no rescan can come between an item's file and its row.
  const ScopedFolderLock folder_lock = LockForSaving(index);
  if (!folder_lock.IsLocked()) return false;
  const StoreIndexMutexLock lock(index);
  StoreIndex_MarkAsDirty(index);
  bool files_written = true;
  for (IndexItem& item : unsaved) files_written &= StoreIndex_CommitItem(item);
  return StoreIndex_Commit(index) != CommitResult::Failed && files_written;
}

bool StoreIndex_CommitItem(IndexItem& item) {
  if (!item.HasProperty(kUnsavedMark)) return false;
  if (!Guarded(false, [&] { return GetItemKind(item.Kind()).SaveItem(item); })) return false;
  ClearStoreItemDirtyStatus(item);
  item.RemoveNodeProperty("BODY");
  item.RemoveNodeProperty("BODY_HTML");
  return true;
}

}  // namespace ombrelin
