// Compares a folder, or a mailbox's folder tree, with what a device was last given.
//
//     SYNC_Engine engine;
//     engine.LoadFolder(device, "/Inbox", {.Index = &snapshot});
//     engine.GetFolderListChanges({}, &snapshot);
//     ... send from engine.Additions, and record what was sent with engine.AddToCacheMap ...
//     if (!engine.SaveCacheMap()) ...
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sync/folder_item_list.h"
#include "sync/folder_map.h"

namespace ombrelin {

enum class SyncLoadMode { StoreAndSaved = 0, StoreOnly = 1, SavedOnly = 2 };

struct SyncFolderLoad {
  StoreKind Kind = StoreKind::Mail;
  SyncLoadMode Mode = SyncLoadMode::StoreAndSaved;
  ItemBodies Bodies = ItemBodies::Skip;
  MovedInstances Moved = MovedInstances::InSeries;
  /// The loaded index to list, which may be another mailbox's. Without one the device's own folder is opened.
  const STOREINDEXTYPE* Index = nullptr;
};

enum class SyncLoadResult {
  Failed = 0,  ///< The store could not be listed, and no changes will be found.
  Loaded = 1,
  NoSaveSet = 2,
  DamagedSaveSet = 3,
};

/// Which items a device wants. The default is all of them.
struct SyncFilter {
  int TimeSpan = 0;  ///< How many seconds back mail and appointments reach; no limit unless above 0.
  bool ExcludeCompleteTasks = false;

  bool IsActive() const { return TimeSpan > 0 || ExcludeCompleteTasks; }
};

/// What the store is compared with.
enum class SyncBase { SavedList, Nothing };

enum class SyncChangeType { Add = 0, Delete = 1, Replace = 2 };

enum class SyncObject { Items = 0, FolderTree = 1 };

/// Whether a folder tree that is flagged as changed is rebuilt before its key is read.
enum class EnsureFolderList { No, Yes };

/// The store sync key of what has no index file.
inline constexpr std::string_view kNoStoreSyncKey = "0";

/// "ActiveSync Report Shares": the calendars of others that a user has connected to are synced too.
bool ReportShares();

/// It has no lock: one thread at a time.
class SYNC_Engine {
 public:
  explicit SYNC_Engine(const SaveSetRoot& root = {});

  FOLDERITEMLISTTYPE Master;  ///< What the store holds.
  FOLDERITEMLISTTYPE Saved;   ///< What the device holds: the cache map.

  // The differences. All but additions carry the client id that the device knows.
  FOLDERITEMLISTTYPE Additions;
  FOLDERITEMLISTTYPE Deletions;
  FOLDERITEMLISTTYPE SoftDeletions;  ///< Still in the store, but no longer within the filter.
  FOLDERITEMLISTTYPE Modifications;

  /// Whether a folder or the tree has been loaded.
  bool IsLoaded() const { return !device_.Postoffice.empty(); }

  /// Fills `Master`, `Saved` or both; the other stays as it is. `folder` also names the save set.
  SyncLoadResult LoadFolder(const DeviceIdentity& device, std::string_view folder, const SyncFolderLoad& load);

  /// The same for the mailbox's folders ("/Inbox", "/Projects/2024") and the shares that its user may sync. Each has
  /// its collection id as its client id.
  SyncLoadResult LoadFolderTree(const DeviceIdentity& device, SyncLoadMode mode);

  /// Fills the four lists of differences. A filter reads `index`, or else opens the folder. False, with no differences,
  /// when nothing is loaded or the store could not be read.
  bool GetFolderListChanges(const SyncFilter& filter = {}, const STOREINDEXTYPE* index = nullptr,
                            SyncBase base = SyncBase::SavedList);

  /// Makes an addition of all that the store holds, under the client id that it had, and empties `Saved`.
  void ResetChangesWithPreserve();

  /// Soft deletions are not counted.
  size_t GetTotalChangesCount() const;

  const FOLDERITEMLISTTYPE& GetFolderItemListByChangeType(SyncChangeType type) const;

  /// Updates the entry of `Saved` (see `FOLDERITEMLISTTYPE::Update`), or adds it.
  void AddToCacheMap(FOLDERSYNCITEMTYPE item);

  /// Writes `Saved` as the save set of what was loaded. False when nothing is loaded or the write failed.
  [[nodiscard]] bool SaveCacheMap();

  /// The same, quickly, when the entries of `changes` are all that `Saved` has gained or changed since it was loaded or
  /// saved (see `FOLDERITEMLISTTYPE::SaveSupplement`).
  [[nodiscard]] bool SaveCacheMapSupplement(const FOLDERITEMLISTTYPE& changes);

  /// Empties all lists.
  void Clear();

  /// The sizes of the lists, as a block of lines; and the same to the debug log.
  std::string Stats() const;
  void DumpStats() const;

  /// The collection id of a folder of the loaded tree: a well-known one's name, else what the device calls it, else
  /// the folder map's id. No two folders of a device get the same.
  std::string GetFolderClientId(std::string_view folder);

  /// The folder map's id for it.
  std::string GetServerIdForRelativeFolderPath(std::string_view folder);

  /// The change stamp of a folder's items, or of the tree that the folder is listed in, as decimal text. An empty
  /// folder stands for the whole tree. Any thread may call this and the next two.
  static std::string GetSyncKey(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                SyncObject object, EnsureFolderList ensure = EnsureFolderList::No);

  /// Whether the items or the tree are flagged as changed behind that stamp.
  static bool IsIndexDirty(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                           SyncObject object);

  /// The change stamp of the rows that a loaded index holds.
  static std::string GetSyncKey(const STOREINDEXTYPE& index);

 private:
  SyncLoadResult LoadSaved(SyncLoadMode mode);
  void ClearChanges();
  void CompareWith(const FOLDERITEMLISTTYPE& base, const SyncFilter& filter, const STOREINDEXTYPE* index);
  bool ListFolderTree();

  DeviceIdentity device_;
  std::string folder_;
  StoreKind kind_ = StoreKind::Mail;
  bool listing_failed_ = false;
  std::optional<StringToUIDMapper> folder_map_;
};

}  // namespace ombrelin
