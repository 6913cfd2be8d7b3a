// The store provider: item-level work on one open folder, over the same index and files that ActiveSync uses.
//
//   auto folder = StoreFolder_Open(postoffice, mailbox, "/Contacts", StoreKind::Contacts);
//   const StoreIndexLock lock(*folder);
//   if (!folder->SelectItemByField("CONTACTUID", uid) && !folder->CreateItem(GetContactID())) ...
//   SetStoreItemPropsFromVCARD(folder->EditItem(), card);
//   if (!folder->CommitItem()) ...
//
// No change notices are sent from here: that is for the protocol that made the change.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mutex.h"
#include "store/index/id_sets.h"
#include "store/index/property_types.h"
#include "store/index/store_index.h"

namespace ombrelin {

/// A snapshot of a folder with one current item. The index's lock file is held only inside a call, so opens may nest.
/// Changes reach the disk in CommitItem, Save and Close; destruction drops those that none of them has written.
/// One thread at a time.
class StoreFolder {
 public:
  StoreFolder(const StoreFolder&) = delete;
  StoreFolder& operator=(const StoreFolder&) = delete;
  ~StoreFolder();

  /// The folder's names and directory, and the kind that it was really opened as.
  const ItemLocation& Location() const { return index_.SortedIndex.Location(); }

  /// The rows as this object sees them.
  const STOREINDEXTYPE& Index() const { return index_; }

  /// Makes the item with this id current. False, with no item current, when there is none.
  bool SelectItem(std::string_view id);

  /// The same for the first item whose row property ("APPOINTMENTUID", "CONTACTUID", "SUBJECT") is exactly `value`.
  /// An empty value finds nothing.
  bool SelectItemByField(std::string_view field, std::string_view value);

  /// Walks the items that the folder has now; true while one is current. Items may be selected, created and deleted
  /// in between.
  bool FindFirstItem();
  /// The same over the items with these UIDs alone, which ascend.
  bool FindFirstItem(std::span<const uint32_t> uids);
  bool FindNextItem();
  void FindClose();

  /// The current item, for reading; it selects nothing when there is none. Among contacts with their groups, each
  /// item has its own kind.
  const IndexItem& CurrentItem() const { return current_; }

  /// The current item, for changing.
  IndexItem& EditItem();

  /// A property of the current item by its MAPI-style name; nothing when it is unknown or absent.
  std::optional<PropertyValue> GetProperty(std::string_view name) const;

  /// The current item's stamp: a packed time, but seconds since 1970 for a task; 0 without one.
  uint32_t GetItemModifiedDate() const;

  /// Makes a new item current, which is stored only once it has a property. False for an id that is taken in any
  /// letter case, is no plain file name or begins with "_" or ".".
  [[nodiscard]] bool CreateItem(std::string_view id);

  /// Sets a property of the current item by its MAPI-style name, or the row's own "SUBJECT". False, and no harm
  /// done, without an item or for a name that its kind does not know.
  bool SetProperty(std::string_view name, const PropertyValue& value);

  /// Takes back what was set on the current item since it was last written; a new item is gone.
  void DiscardItem();

  /// Writes the changed items' files, stamps them and saves the index, on top of what others have stored meanwhile.
  /// The current item stays current. After false, an item that could not be written is as it was before. True once
  /// the files are written, even when the index could not be saved: the folder is then flagged for a rescan.
  [[nodiscard]] bool CommitItem();

  /// Deletes an item's file and row. False when there is no such item, or its file could not be deleted.
  bool DeleteItem(std::string_view id);

  /// For bulk work: while on, CommitItem and DeleteItem change only the items' files, and Save or Close writes the
  /// index once for all of them. Gives the previous state.
  bool DeferSaves(bool defer);

  /// CommitItem, saving the index even while saves are deferred.
  [[nodiscard]] bool Save();

  /// Saves, and leaves no item current.
  bool Close();

  /// Keeps other holders of this lock out of the folder, in every process, and brings the snapshot up to date, so
  /// that a lookup and the write that follows it are one step. Re-entrant. Use it through StoreIndexLock.
  [[nodiscard]] bool Lock();
  void UnLock();

  /// The version of the index file that the last `Lock` found on the disk, where it looked and found the snapshot to
  /// be of it, so that a writer under the lock need not look again.
  const std::optional<FileInfo>& IndexFileAtLock() const { return index_file_at_lock_; }

 private:
  friend std::unique_ptr<StoreFolder> StoreFolder_Open(std::string_view postoffice, std::string_view mailbox,
                                                       std::string_view folder, StoreKind kind, bool& busy);

  /// An item that may differ from the saved index.
  struct Edit {
    PropertyTexts Saved{};                   ///< its row in the saved index; empty for a new item
    std::optional<PropertyTexts> Written{};  ///< its row when its file was last written from here
  };

  StoreFolder() = default;

  bool MakeCurrent(std::optional<IndexItem> item);
  bool IsReadOnly() const { return index_.MessageClass == StoreKind::ContactsWithGroups; }
  bool LockAndRefresh();
  void Reapply(const std::string& id, const PropertyTexts& row, Edit& edit);
  void Revert(const std::string& id);
  void RevertOpenEdits();
  bool WriteOpenEdits();
  bool Flush(SaveIndex save);
  bool Unlock(SaveIndex save);
  void UnlockAfterWrites(SaveIndex save);

  STOREINDEXTYPE index_;
  IndexItem current_;
  IndexItemList walk_;  // the items still to come, last first
  std::map<std::string, Edit> edits_;
  IdSet open_edits_;  // those not yet written to their files
  IdSet deleted_;     // gone from the disk, still in the saved index
  bool defer_saves_ = false;
  std::optional<Mutex> folder_mutex_;
  std::optional<FileInfo> index_file_at_lock_;
};

/// Opens a folder, rescanning it when it is flagged as changed, and the file area also when its files are not those
/// of its index; a folder that needs no rescan is read without its lock file. Kind Mail stands for whatever it holds,
/// and Calendar on a task folder for Tasks; ContactsWithGroups is read-only. Null when the directory is missing, a name
/// is refused, the index cannot be loaded, or the folder holds another kind of item.
std::unique_ptr<StoreFolder> StoreFolder_Open(std::string_view postoffice, std::string_view mailbox,
                                              std::string_view folder, StoreKind kind);

/// The same, and on failure `busy` tells whether the folder is there and of the kind but its index could not be had
/// now (its lock was not had in time, or its files not read): a caller answers that as a wait, not as a folder that
/// does not exist or holds nothing.
std::unique_ptr<StoreFolder> StoreFolder_Open(std::string_view postoffice, std::string_view mailbox,
                                              std::string_view folder, StoreKind kind, bool& busy);

/// Holds StoreFolder::Lock for a scope. Commit before it ends.
class StoreIndexLock {
 public:
  explicit StoreIndexLock(StoreFolder& folder) : folder_(folder), locked_(folder.Lock()) {}
  StoreIndexLock(const StoreIndexLock&) = delete;
  StoreIndexLock& operator=(const StoreIndexLock&) = delete;
  ~StoreIndexLock() {
    if (locked_) folder_.UnLock();
  }

  bool IsLocked() const { return locked_; }

 private:
  StoreFolder& folder_;
  bool locked_;
};

}  // namespace ombrelin
