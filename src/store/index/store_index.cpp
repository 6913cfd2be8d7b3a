/*
 * Keeps the parts of an index handle in step: its names, directory, kind, rows and lock file. The
 * names come first, the directory is derived from them, and the location for loading as well as
 * the lock path are then built from directory and kind. An empty directory means that none is
 * known, and locking and the sync key give up on it at once. The loading operations build on these
 * functions.
 */
#include "store/index/store_index.h"

#include <utility>

#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/settings.h"
#include "store/folders/folder_names.h"
#include "store/folders/folder_paths.h"
#include "store/index/files/index_file.h"

namespace ombrelin {
namespace {

// In kilobytes, so about 100 MB.
constexpr uint32_t kDefaultInjectionSizeLimit = 100'000;

}  // namespace

void StoreIndex_SetCurrentFolder(STOREINDEXTYPE& index, std::string_view postoffice, std::string_view mailbox,
                                 std::string_view folder, StoreKind kind) {
  StoreIndex_SetFolder(index, postoffice, mailbox, folder);
  StoreIndex_SetMessageClass(index, kind);
}

void StoreIndex_SetFolder(STOREINDEXTYPE& index, std::string_view postoffice, std::string_view mailbox,
                          std::string_view folder) {
  index.Postoffice = postoffice;
  index.Mailbox = mailbox;
  index.Folder = folder;
}

// A directory that is already set wins over the names, so a handle that moves to another folder
// must have it cleared first.
bool StoreIndex_SetPaths(STOREINDEXTYPE& index) {
  if (index.PhysicalFolderPath.empty()) {
    index.PhysicalFolderPath = GetIndexFolderPath(index.Postoffice, index.Mailbox, index.Folder).value_or("");
  }
  return !index.PhysicalFolderPath.empty();
}

bool StoreIndex_SetFolderPaths(STOREINDEXTYPE& index, std::string_view postoffice, std::string_view mailbox,
                               std::string_view folder) {
  StoreIndex_SetFolder(index, postoffice, mailbox, folder);
  // Groups share the contacts' folder, so its path cannot tell the two apart. ContactsWithGroups
  // is not kept: a caller who wants it sets it again afterwards.
  if (index.MessageClass != StoreKind::ContactGroups) {
    index.MessageClass = GetFolderTypeFromRelativePath(index.Postoffice, index.Mailbox, index.Folder);
  }
  index.PhysicalFolderPath.clear();
  index.Dirty = false;
  return StoreIndex_SetPaths(index);
}

void StoreIndex_SetMessageClass(STOREINDEXTYPE& index, StoreKind kind) {
  // Groups have a file of their own: rows that came from one file must never be saved to the other.
  const auto has_groups = [](StoreKind k) {
    return k == StoreKind::ContactGroups || k == StoreKind::ContactsWithGroups;
  };
  // Compared with the kind of the rows, since MessageClass may have been set without them.
  // Contacts to ContactGroups drops the rows; Mail to Calendar keeps them.
  const StoreKind loaded = index.SortedIndex.Location().Kind;
  if (kind != loaded && (has_groups(kind) || has_groups(loaded))) index.SortedIndex.Close();
  index.MessageClass = kind;
  index.SortedIndex.SetKind(kind);
}

ItemLocation StoreIndex_GetLocation(const STOREINDEXTYPE& index) {
  return {index.MessageClass, index.Postoffice, index.Mailbox, index.Folder, index.PhysicalFolderPath};
}

void LoadEmptyIndex(STOREINDEXTYPE& index) { index.SortedIndex.InitEmpty(StoreIndex_GetLocation(index)); }

bool StoreIndex_FolderIndexIsLoaded(const STOREINDEXTYPE& index) { return index.SortedIndex.IsLoaded(); }

void StoreIndex_Close(STOREINDEXTYPE& index) {
  // StoreIndex_LoadFolderIndex calls this with the mutex already held, so the mutex must admit its
  // own holder again.
  const StoreIndexMutexLock lock(index);
  index.SortedIndex.Close();
  index.Dirty = false;
}

void StoreIndex_Release(STOREINDEXTYPE& index) {
  StoreIndex_Close(index);
  StoreIndex_ReleaseLock(index);
}

bool StoreIndex_LockAccess(STOREINDEXTYPE& index) {
  // Directory and kind must be final by now, as both go into the lock's path.
  if (!index.LockFile && !index.PhysicalFolderPath.empty()) {
    index.LockFile = WaitForAccessToIndexFile(IndexFileName{index.PhysicalFolderPath, index.MessageClass}.LockPath());
  }
  return index.LockFile.has_value();
}

bool StoreIndex_ReleaseLock(STOREINDEXTYPE& index) {
  // The handle is emptied first, so it counts as unlocked whatever the release returns.
  std::optional<IndexFileLock> lock = std::exchange(index.LockFile, std::nullopt);
  return lock && lock->UnBlockIndexFileAccess();
}

void StoreIndex_MarkAsDirty(STOREINDEXTYPE& index) { index.Dirty = true; }

bool StoreIndex_IsMarkAsDirty(const STOREINDEXTYPE& index) { return index.Dirty; }

std::optional<FileTime> GetIndexModifiedFileTime(std::string_view folder_path, StoreKind kind) {
  return GetFileModifiedFileTime(IndexFileName{folder_path, kind}.Path());
}

std::optional<std::string> StoreIndex_GetSyncKey(const STOREINDEXTYPE& index) {
  if (index.PhysicalFolderPath.empty()) return std::nullopt;
  const std::optional<FileTime> time = GetIndexModifiedFileTime(index.PhysicalFolderPath, index.MessageClass);
  if (!time) return std::nullopt;
  return std::to_string(UnixTimeFromFileTime(*time));
}

uint32_t GetIndexInjectionSizeLimit() {
  static KeptSetting<uint32_t> limit([] {
    // A missing setting and a zero both give the default: 0 becomes 100000, while 500 stays 500.
    const uint32_t kilobytes = GetRegistryWord(kStoreProviderKey, "Index Injection Size Limit").value_or(0);
    return kilobytes != 0 ? kilobytes : kDefaultInjectionSizeLimit;
  });
  return limit();
}

}  // namespace ombrelin
