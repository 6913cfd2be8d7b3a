// The half of the sorted index that deals with its file: loading, rebuilding and saving.
#include <algorithm>
#include <unordered_set>
#include <utility>

#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "store/folders/flag_files.h"
#include "store/folders/index_file_lock.h"
#include "store/index/files/clean_folders.h"
#include "store/index/files/index_file.h"
#include "store/index/files/index_recovery.h"
#include "store/index/files/streamed_writer.h"
#include "store/index/item_kind.h"
#include "store/index/sorted_index.h"
#include "store/index/table/table_changes.h"
#include "store/index/table/working_table.h"

namespace ombrelin {
namespace {

// One listing answers for all rows, where a test for each would cost a system call.
bool DropRowsWithoutFile(WorkingTable& table, std::string_view folder) {
  if (table.Rows().RowCount() == 0) return true;
  const auto names = ListNames(folder);
  if (!names) return false;

  const std::unordered_set<std::string_view, HashNoCase, EqualNoCase> files(names->begin(), names->end());
  for (size_t slot = 0; slot < table.Rows().Slots().size(); ++slot) {
    const auto& row = table.Rows().Slots()[slot].Row;
    if (row && !files.contains(row->Id())) table.Edit().Remove(slot);
  }
  return true;
}

// The working copy of an upload into the file area, under the item's id.
bool IsLeftUpload(std::string_view name) {
  const auto item = WorkingCopyTarget(name);
  return item && IsItemFileName(*item) && MatchesPattern(*item, ItemFilePattern(StoreKind::FileArea));
}

// Whether the listing may go on past such a copy: one that an upload still writes, or, under the lock, one that a
// writer left when it died and that is now removed.
bool KeepsLeftUpload(const std::string& path, bool remove) {
  if (remove) {
    if (RemoveAbandonedWorkingCopy(path))
      DebugLog("TQ-IXXXX: Removed the working copy %s, which no upload holds\n", path);
    return true;
  }
  return !IsAbandonedWorkingCopy(path);
}

// A first index that was written without a scan would hide the files that were there before it.
void FlagUnindexedItems(const SORTEDSTOREINDEXTYPE& index) {
  const ItemLocation& location = index.Location();
  const auto names = ListNames(location.FolderPath, ItemFilePattern(location.Kind), EntryKind::Files);
  const auto unindexed = [&](const std::string& name) { return IsItemFileName(name) && !index.HasMessageID(name); };
  if (names && std::ranges::any_of(*names, unindexed)) SetDirtyPathNotification(location.FolderPath);
}

bool AddGroups(WorkingTable& table, const ItemLocation& location) {
  const auto groups = ReadIndexFile({location.FolderPath, StoreKind::ContactGroups});
  if (!groups || groups->Damaged) return false;
  for (const RowSlot& slot : groups->Table.Slots()) table.Edit().Add(*slot.Row);
  return true;
}

// Puts our changes on top of what another writer has saved since our load.
std::optional<std::vector<std::string>> Rebase(WorkingTable& table, const IndexFileName& file) {
  const auto theirs = ReadIndexFile(file);
  if (!theirs) return std::nullopt;

  const std::shared_ptr<const StoredIndex> before = table.Stored();
  table.CompactRows();
  const IndexTable after = std::move(table.Edit());
  if (theirs->File && !theirs->Damaged) {
    table.Reset(theirs);
    return ReplayChanges(before->Table, after, table.Edit());
  }
  // With their file gone or damaged, our rows are the best there is.
  table.Reset(std::make_shared<const StoredIndex>(StoredIndex{.File = theirs->File, .Damaged = true}));
  ReplayChanges({}, after, table.Edit());
  return std::vector<std::string>();
}

void LogForeignWrite(const StoredIndex& loaded, const IndexFileName& file) {
  const auto on_disk = GetFileInfo(file.Path());
  if (loaded.Layout && loaded.File && on_disk) {
    LogChangedSinceLoad(*loaded.File, loaded.Table.LastUid(), *on_disk, file.Folder);
  }
}

}  // namespace

bool SORTEDSTOREINDEXTYPE::Load(ItemLocation location, Rescan rescan) {
  const bool with_groups = location.Kind == StoreKind::ContactsWithGroups;
  if (with_groups) location.Kind = StoreKind::Contacts;
  InitEmpty(std::move(location));
  if (location_->FolderPath.empty()) return true;

  // The flag goes before the listing, so that a file that arrives meanwhile raises it anew. Groups
  // share their folder's flag with the contacts, whose scan must still see it.
  const FlagFiles consume = location_->Kind == StoreKind::ContactGroups ? FlagFiles::Keep : FlagFiles::Delete;
  const bool flagged = rescan != Rescan::Never && TestDirtyFlag(location_->FolderPath, DirtyFlag::Items, consume);

  const bool loaded =
      Guarded(false, [&] { return LoadOneFile(flagged ? Rescan::Always : rescan) && AddGroupsIfAsked(with_groups); });
  if (!loaded) {
    if (flagged) SetDirtyPathNotification(location_->FolderPath);
    Close();
  }
  return loaded;
}

bool SORTEDSTOREINDEXTYPE::LoadIfCurrent(ItemLocation location, Rescan rescan) {
  const bool with_groups = location.Kind == StoreKind::ContactsWithGroups;
  if (with_groups) location.Kind = StoreKind::Contacts;
  InitEmpty(std::move(location));
  if (location_->FolderPath.empty()) return true;

  const IndexFileName file{location_->FolderPath, location_->Kind};
  const bool current = Guarded(false, [&] {
    if (rescan == Rescan::Always) return false;
    const auto directory = GetFileInfo(file.Folder);
    const std::shared_ptr<const StoredIndex> stored = FindCachedIndexFile(file);
    if (!directory || !stored || stored->Damaged || (!stored->File && rescan != Rescan::Never)) return false;
    if (BackupIsDue(file)) return false;
    table_->Reset(stored);

    const bool with_listing = rescan == Rescan::WhenChanged;
    const std::string path = file.Path();
    if (!stored->File || !SharedCleanFolders().IsClean(path, {*directory, *stored->File}, with_listing)) {
      std::vector<std::string> held_uploads;
      if (!IsClean(rescan, &held_uploads)) return false;
      // For readers only a settled version, so that the next reader sees at once a change made within this step of
      // the clock; writers, who keep the folder known as clean across their own changes, may go on from any.
      if (stored->File) {
        SharedCleanFolders().Note(
            path, {*directory, *stored->File, with_listing, std::move(held_uploads)},
            IsSettledVersion(*directory) ? CleanFolders::Trust::Readers : CleanFolders::Trust::Writers);
      }
    }
    return AddGroupsIfAsked(with_groups);
  });
  if (!current) Close();
  return current;
}

// A holder that died may have consumed the flag or changed item files without saving the index: taking its lock
// flags the folder, as a locked load would.
bool SORTEDSTOREINDEXTYPE::IsClean(Rescan rescan, std::vector<std::string>* held_uploads) const {
  const std::string lock_path = IndexFileName{location_->FolderPath, location_->Kind}.LockPath();
  if (rescan == Rescan::WhenChanged && location_->Kind == StoreKind::FileArea) {
    // The file area's folder is listed whole in any case, and the lock file and the flag are looked for in that
    // listing: on a network file system a look at a name that is missing costs a listing of its own.
    const auto names = ListNames(location_->FolderPath, "*", EntryKind::Files);
    if (!names) return false;
    const auto listed = [&](std::string_view name) {
      return std::ranges::any_of(*names, [&](const std::string& entry) { return EqualsNoCase(entry, name); });
    };
    // A lock taken over from a dead holder flags the folder after the listing: the flag is looked at afresh.
    if (!listed(GetFileNameFromPath(lock_path)))
      return !listed(kChangeFlagFile) && NamesMatchRows(*names, LeftCopies::Report, held_uploads);
  }
  NoticeAbandonedIndexFileLock(lock_path);
  if (rescan == Rescan::Never) return true;
  return !TestDirtyFlag(location_->FolderPath, DirtyFlag::Items) &&
         (rescan != Rescan::WhenChanged || ListingMatchesRows(LeftCopies::Report, held_uploads));
}

bool SORTEDSTOREINDEXTYPE::AddGroupsIfAsked(bool with_groups) {
  if (!with_groups) return true;
  const bool added = AddGroups(*table_, *location_);
  SetKind(StoreKind::ContactsWithGroups);
  return added;
}

bool SORTEDSTOREINDEXTYPE::LoadOneFile(Rescan rescan) {
  const IndexFileName file{location_->FolderPath, location_->Kind};
  std::shared_ptr<const StoredIndex> stored = ReadIndexFile(file);
  if (stored && stored->Damaged) stored = RecoverSerialisation(file, *stored);
  if (!stored) return false;
  table_->Reset(stored);

  const bool rebuild = stored->Damaged || rescan == Rescan::Always || (rescan != Rescan::Never && !stored->File) ||
                       (rescan == Rescan::WhenChanged && !ListingMatchesRows(LeftCopies::Remove));
  // A rebuild of a file that is gone must not give its UIDs to other items.
  if (rebuild && !stored->File && !stored->Damaged) {
    if (auto recovered = RecoverMissingIndex(file)) table_->Reset(std::move(recovered));
  }
  if (rebuild && !RebuildFromItemFiles()) return false;
  BackupSerialisation(file);
  return true;
}

bool SORTEDSTOREINDEXTYPE::ListingMatchesRows(LeftCopies left, std::vector<std::string>* held_uploads) const {
  const std::string_view pattern = ItemFilePattern(location_->Kind);
  const bool has_uploads = location_->Kind == StoreKind::FileArea;
  const auto names = ListNames(location_->FolderPath, has_uploads ? "*" : pattern, EntryKind::Files);
  return names && NamesMatchRows(*names, left, held_uploads);
}

bool SORTEDSTOREINDEXTYPE::NamesMatchRows(const std::vector<std::string>& names, LeftCopies left,
                                          std::vector<std::string>* held_uploads) const {
  const std::string_view pattern = ItemFilePattern(location_->Kind);
  const bool has_uploads = location_->Kind == StoreKind::FileArea;
  size_t items = 0;
  for (const std::string& name : names) {
    if (has_uploads && !MatchesPattern(name, pattern)) {
      if (!IsLeftUpload(name)) continue;
      std::string path = JoinPath(location_->FolderPath, name);
      if (!KeepsLeftUpload(path, left == LeftCopies::Remove)) return false;
      if (held_uploads) held_uploads->push_back(std::move(path));
      continue;
    }
    if (!IsItemFileName(name)) continue;
    if (!HasMessageID(name)) return false;
    ++items;
  }
  return items == table_->Rows().RowCount();
}

bool SORTEDSTOREINDEXTYPE::RebuildFromItemFiles() {
  const IndexFileName file{location_->FolderPath, location_->Kind};
  if (!DropRowsWithoutFile(*table_, file.Folder) || !GetItemKind(file.Kind).Scan(*this)) return false;

  // On a full disk the folder must still open, if only so that something can be deleted.
  if (!WriteIndexFile(*table_, file)) SetDirtyPathNotification(file.Folder);
  return true;
}

bool SORTEDSTOREINDEXTYPE::Save() { return SaveTelling() != SaveResult::Failed; }

SORTEDSTOREINDEXTYPE::SaveResult SORTEDSTOREINDEXTYPE::SaveTelling() {
  if (!IsLoaded() || location_->FolderPath.empty() || location_->Kind == StoreKind::ContactsWithGroups) {
    return SaveResult::Failed;
  }
  return Guarded(SaveResult::Failed, [&] {
    const IndexFileName file{location_->FolderPath, location_->Kind};
    const bool current = IsCurrent();
    if (!current) {
      LogForeignWrite(*table_->Stored(), file);
      const auto stamped_twice = Rebase(*table_, file);
      if (!stamped_twice) return SaveResult::Failed;
      for (const std::string& id : *stamped_twice) {
        if (auto item = SelectNodeByMessageID(id)) GetItemKind(location_->Kind).StampItem(*item);
      }
    }
    if (!table_->Stored()->File) FlagUnindexedItems(*this);
    if (!WriteIndexFile(*table_, file)) return SaveResult::Failed;
    return current ? SaveResult::Written : SaveResult::WrittenAfterAnotherWriter;
  });
}

std::optional<FileTime> SORTEDSTOREINDEXTYPE::GetFileModificationDate() const {
  if (!IsLoaded() || !table_->Stored()->File) return std::nullopt;
  return table_->Stored()->File->Modified;
}

std::optional<FileInfo> SORTEDSTOREINDEXTYPE::LoadedFileVersion() const {
  if (!IsLoaded()) return std::nullopt;
  return table_->Stored()->File;
}

bool SORTEDSTOREINDEXTYPE::IsCurrent() const {
  if (!IsLoaded()) return false;
  const std::optional<FileInfo>& loaded = table_->Stored()->File;
  const auto on_disk = GetFileInfo(IndexFileName{location_->FolderPath, location_->Kind}.Path());
  return on_disk ? loaded && loaded->SameVersion(*on_disk) : on_disk.NotFound() && !loaded;
}

}  // namespace ombrelin
