// The operations of an index handle that load it.
#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/settings.h"
#include "store/folders/flag_files.h"
#include "store/folders/folder_names.h"
#include "store/folders/store_path.h"
#include "store/index/scoped_folder_lock.h"
#include "store/index/store_index.h"
#include "store/notify/notify_clients.h"

namespace ombrelin {
namespace {

// In this mode the server's services announce changes to each other instead of leaving new-message files.
bool ServicesAnnounceChanges() {
  static KeptSetting<bool> announce([] { return GetRegistryWord(kServerKey, "Store Event Notification Mode") == 4u; });
  return announce();
}

// Asks the processes that hold uncommitted changes of the folder to write them. It waits for the
// activity table, so it is never sent under the folder's lock.
void SendCommitNotice(const STOREINDEXTYPE& index, const std::optional<std::string>& mailbox_path) {
  if (mailbox_path)
    NotifyClients({.FolderPath = *mailbox_path, .Folder = index.Folder, .GenericNotification = "COMMIT"});
}

bool ConsumeNewMailFiles(const STOREINDEXTYPE& index) {
  if (index.MessageClass != StoreKind::Mail || !RelativeFolderMatches(index.Folder, "Inbox")) return false;
  const std::optional<std::string> mailbox_path = GetEnclosingMailboxPath(index.PhysicalFolderPath);
  return mailbox_path && !ServicesAnnounceChanges() && FilePathNewMessageCount(*mailbox_path).Count != 0;
}

// Nothing when the folder has not changed, or cannot be locked: its flags then wait for the next open.
std::optional<IndexOpenResult> RescanIfChanged(STOREINDEXTYPE& index, IndexOpenMode mode) {
  const std::string& path = index.PhysicalFolderPath;
  const StoreKind kind = index.MessageClass;
  const bool tested = kind != StoreKind::Calendar && kind != StoreKind::Tasks && kind != StoreKind::ContactsWithGroups;
  const auto is_flagged = [&] { return tested && FilePathIsDirty(path, DirtyFlag::Items, FlagFiles::Keep); };

  if (ServicesAnnounceChanges() && (mode == IndexOpenMode::CheckDirty || is_flagged())) {
    SendCommitNotice(index, GetEnclosingMailboxPath(path));
  }
  if (!tested) return std::nullopt;

  const ScopedFolderLock lock(index);
  if (!lock.IsLocked() || !(ConsumeNewMailFiles(index) || is_flagged())) return std::nullopt;
  if (!StoreIndex_LoadFolderIndex(index, Rescan::Always)) {
    SetDirtyPathNotification(path);
    return IndexOpenResult::Failed;
  }
  DebugLog("StoreIndex_Open::Performed StoreIndex_Scan(TQ_STOREINDEX_CHECKDIRTY) on folder %s\n", path);
  return IndexOpenResult::Loaded;
}

bool CanReuse(const STOREINDEXTYPE& index) {
  const SORTEDSTOREINDEXTYPE& rows = index.SortedIndex;
  return rows.Location().FolderPath == index.PhysicalFolderPath && rows.Location().Kind == index.MessageClass &&
         rows.GetFileModificationDate() && rows.IsCurrent();
}

IndexOpenResult OpenExistingFolder(STOREINDEXTYPE& index, IndexOpenMode mode) {
  const auto load = [&](Rescan rescan) {
    return StoreIndex_LoadFolderIndex(index, rescan) ? IndexOpenResult::Loaded : IndexOpenResult::Failed;
  };
  if (mode == IndexOpenMode::LoadWithoutChecking) return load(Rescan::Never);
  if (mode == IndexOpenMode::Reindex) {
    DebugLog("StoreIndex_Open::Performing StoreIndex_Scan(TQ_STOREINDEX_REINDEX) on folder %s\n",
             index.PhysicalFolderPath);
    return load(Rescan::Always);
  }
  if (mode != IndexOpenMode::Reuse) {
    if (const auto rescanned = RescanIfChanged(index, mode)) return *rescanned;
  }
  return CanReuse(index) ? IndexOpenResult::Reused : load(Rescan::WhenDirty);
}

// Sets the paths and asks other processes to commit, holding no lock. False for an empty or refused name.
bool PrepareToLoad(STOREINDEXTYPE& index, std::string_view postoffice, std::string_view mailbox,
                   std::string_view folder, const IndexLoadOptions& options) {
  StoreIndex_Release(index);
  if (postoffice.empty()) {
    constexpr std::string_view kText =
        "StoreIndex_LockAndLoadEx:: Empty postoffice name was passed when attempting to access notification file\n";
    DebugMessage(kText);
    RaiseError(EventType::Error, kText);
    return false;
  }
  if (!StoreIndex_SetFolderPaths(index, postoffice, mailbox, folder)) return false;
  if (options.Kind) index.MessageClass = *options.Kind;
  SendCommitNotice(index, BuildStorePath(StoreArea::Mail, index.Postoffice, index.Mailbox));
  return true;
}

// A snapshot that needs no lock: the rows that the shared cache holds for the index file as it is now.
bool LoadIfCurrent(STOREINDEXTYPE& index, Rescan rescan) {
  const StoreIndexMutexLock lock(index);
  StoreIndex_Close(index);
  return index.SortedIndex.LoadIfCurrent(StoreIndex_GetLocation(index), rescan);
}

}  // namespace

bool StoreIndex_LockAndLoad(STOREINDEXTYPE& index, std::string_view postoffice, std::string_view mailbox,
                            std::string_view folder, const IndexLoadOptions& options) {
  if (!PrepareToLoad(index, postoffice, mailbox, folder, options)) return false;
  if (StoreIndex_LockAccess(index) && StoreIndex_LoadFolderIndex(index, options.Scan)) return true;
  StoreIndex_ReleaseLock(index);
  return false;
}

bool StoreIndex_GetSnapshot(STOREINDEXTYPE& index, std::string_view postoffice, std::string_view mailbox,
                            std::string_view folder, const IndexLoadOptions& options) {
  return PrepareToLoad(index, postoffice, mailbox, folder, options) && StoreIndex_LoadFolderIndex(index, options.Scan);
}

bool StoreIndex_LoadFolderIndex(STOREINDEXTYPE& index, Rescan rescan) {
  if (!index.LockFile && LoadIfCurrent(index, rescan)) return true;
  // Whoever finds the index stale rebuilds it under the lock; those who waited for the lock then find it fresh.
  const ScopedFolderLock folder_lock(index);
  const StoreIndexMutexLock lock(index);
  StoreIndex_Close(index);
  return folder_lock.IsLocked() && index.SortedIndex.Load(StoreIndex_GetLocation(index), rescan);
}

IndexOpenResult StoreIndex_Open(STOREINDEXTYPE& index, IndexOpenMode mode) {
  const std::string& path = index.PhysicalFolderPath;
  if (path.empty() || !FolderExists(path)) return IndexOpenResult::Failed;

  const IndexOpenResult result = Guarded(IndexOpenResult::Failed, [&] { return OpenExistingFolder(index, mode); });
  switch (result) {
    case IndexOpenResult::Loaded:
      DebugLog("StoreIndex_Open::Loaded index for folder %s\n", path);
      break;
    case IndexOpenResult::Reused:
      DebugLog("StoreIndex_Open::Using cached index for folder %s\n", path);
      break;
    case IndexOpenResult::Failed:
      DebugLog("[Thread:%u]StoreIndex_Open::Error opening store index in: %s\n", CurrentThreadId(), path);
      break;
  }
  return result;
}

bool StoreIndex_Get(STOREINDEXTYPE& index) {
  switch (index.MessageClass) {
    case StoreKind::Calendar:
    case StoreKind::Tasks:
      return index.SortedIndex.IsLoaded() || StoreIndex_LoadFolderIndex(index, Rescan::WhenDirty);
    case StoreKind::Contacts:
      return StoreIndex_LoadFolderIndex(index, Rescan::WhenDirty);
    default:
      return StoreIndex_Open(index, IndexOpenMode::LoadWithoutChecking) != IndexOpenResult::Failed;
  }
}

bool StoreIndex_Scan(STOREINDEXTYPE& index) {
  return StoreIndex_LoadFolderIndex(index, Rescan::Always) && !index.SortedIndex.HasUnsavedChanges();
}

}  // namespace ombrelin
