// One folder's index in memory: its rows in UID order, found by ID, by property or by place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "store/folders/folder_status.h"
#include "store/index/id_sets.h"
#include "store/index/index_item.h"
#include "store/index/table/stored_index.h"

namespace ombrelin {

/// How much of an index a caller needs. A higher state includes the lower ones, and every load
/// reaches Full: the parsed file is shared between all its readers, so less would save nothing.
enum class StoreIndexLoadState { NotLoaded = 0, LastUIDOnly = 1, KeysOnly = 2, Fields = 3, Full = 4 };

/// When a load also goes through the folder's item files, and saves what it finds.
enum class Rescan {
  Never,      ///< a folder without an index file is then empty
  WhenDirty,  ///< when the change flag is raised or the index file is missing
  /// as WhenDirty, and also when the folder's item files are not those of the rows: for the file area, where files
  /// are dropped without a flag
  WhenChanged,
  Always,
};

/// Rows chosen from an index. Rows may be changed, added or removed while it is walked.
using IndexItemList = std::vector<IndexItem>;

/// The bound of a range that has none.
inline constexpr int32_t kOpenBound = -1;

/// A private view of a folder's index. Loading an unchanged folder costs the same whatever its
/// size; changes stay in this view until Save. It has no lock of its own: one thread at a time.
class SORTEDSTOREINDEXTYPE {
 public:
  SORTEDSTOREINDEXTYPE();
  SORTEDSTOREINDEXTYPE(SORTEDSTOREINDEXTYPE&&) noexcept = default;
  SORTEDSTOREINDEXTYPE& operator=(SORTEDSTOREINDEXTYPE&&) noexcept = default;

  /// Reads the index of `location`, dropping unsaved changes. A damaged file is set aside and the
  /// index rebuilt. The caller holds the folder's lock file. On failure nothing is loaded. What a
  /// rescan could not save stays pending, and the folder flagged.
  [[nodiscard]] bool Load(ItemLocation location, Rescan rescan);

  /// Reads the index of `location` as Load would, without the folder's lock file, when that reads only. False, with
  /// nothing loaded, when Load would write or parse: a rescan is due, the file is missing or damaged, its backup is
  /// due, a holder of the lock died (which flags the folder), or the shared cache does not hold the file as it is.
  [[nodiscard]] bool LoadIfCurrent(ItemLocation location, Rescan rescan);

  /// Writes the changes, if any, and moves the file's stamp. What another writer saved since the
  /// load is kept and appears in this view; a row added here may then get another UID. The caller
  /// holds the folder's lock file. False when nothing is loaded, for contacts together with their
  /// groups (which are read-only), or when the write failed: the changes are then still pending.
  [[nodiscard]] bool Save();

  /// What `SaveTelling` did.
  enum class SaveResult { Failed, Written, WrittenAfterAnotherWriter };

  /// `Save`, telling whether another writer had saved since the load.
  [[nodiscard]] SaveResult SaveTelling();

  /// Makes this the loaded, empty index of `location`.
  void InitEmpty(ItemLocation location);

  /// Drops the rows; nothing is loaded afterwards.
  void Close();

  bool IsLoaded() const;
  StoreIndexLoadState LoadState() const;
  const ItemLocation& Location() const { return *location_; }

  /// The kind given to items selected from now on, for folders of notes or text messages.
  void SetKind(StoreKind kind);

  /// The index file's time when it was loaded or last saved; nothing when there was no file.
  std::optional<FileTime> GetFileModificationDate() const;

  /// The version of the index file that the rows were read from or last written to; nothing without one.
  std::optional<FileInfo> LoadedFileVersion() const;

  /// Whether the index file is still the one that was loaded or last saved here.
  bool IsCurrent() const;

  /// Whether rows were touched since the load or the last save.
  bool HasUnsavedChanges() const;

  size_t getLength() const;

  /// The highest UID ever given in the folder.
  uint32_t getLastUID() const;

  /// Raises the last UID by one, and gives it.
  uint32_t getNextUID();

  /// An item at this index's location with a new row of its own that has only `id`.
  IndexItem NewItem(std::string_view id) const;

  /// Adds the item's own row, which the item then selects in the index. A row without a UID gets
  /// the next one, and one whose UID is taken the next that is free. False when nothing is loaded,
  /// or the row has no ID or another row's.
  bool AppendItem(IndexItem& item);

  /// Removes the rows that exist; their files stay. False when nothing is loaded.
  bool RemoveItemsByID(const IdSet& ids);

  bool HasMessageID(std::string_view id) const;

  std::optional<IndexItem> SelectNodeByMessageID(std::string_view id) const;

  /// The first row whose property is exactly `value`. Hashed from a property's first search on.
  std::optional<IndexItem> SelectNodeByProperty(std::string_view name, std::string_view value) const;

  std::optional<IndexItem> SelectLastNode() const;

  IndexItemList SelectAll() const;

  /// Each row in the order of SelectAll, handed to `visit` as one item that moves from row to row, so that a listing of
  /// thousands of rows makes no item for each: the item is valid during its call only, and `visit` changes nothing of
  /// the index.
  void ForEachItem(const std::function<void(const IndexItem&)>& visit) const;

  /// The rows with these UIDs, which ascend; a UID without a row is skipped.
  IndexItemList SelectNodesByMessageUID(std::span<const uint32_t> uids) const;

  /// The saved rows that this view shows; null when it has unsaved changes. They never change, so a reader may keep
  /// what it learnt of them for as long as it holds them, and their slots are those of the items selected here.
  std::shared_ptr<const StoredIndex> SavedRows() const;

  /// The rows from UID `lower` to `upper`. When `upper` is open and every UID is below `lower`,
  /// the last row, as IMAP asks.
  IndexItemList SelectNodeRangeByMessageUID(int32_t lower, int32_t upper) const;

  /// The rows at places `lower` to `upper`, from 0. A bound outside the index counts as open,
  /// unless both are the same: that selects nothing.
  IndexItemList SelectNodeRangeByPosition(int32_t lower, int32_t upper) const;

  /// The rows marked as having a file to write.
  IndexItemList SelectUnsaved() const;

  /// The folder's counters, from the rows' flags.
  FOLDERSTATUSTYPE GetFolderDetails() const;

  /// The number of rows before the first that is seen.
  size_t GetFirstUnseen() const;

 private:
  IndexItem ItemAt(size_t slot) const;
  IndexItemList ItemsBetween(size_t first_slot, size_t end_slot) const;
  bool LoadOneFile(Rescan rescan);
  bool AddGroupsIfAsked(bool with_groups);
  /// `held_uploads`, where given, gets the working copies of uploads that their writers held at the listing.
  bool IsClean(Rescan rescan, std::vector<std::string>* held_uploads = nullptr) const;
  /// What a listing does with an upload's working copy that its writer left when it died: a look without the lock
  /// reports the folder as not clean, so that the first look under the lock removes it.
  enum class LeftCopies { Report, Remove };
  bool ListingMatchesRows(LeftCopies left = LeftCopies::Report, std::vector<std::string>* held_uploads = nullptr) const;
  bool NamesMatchRows(const std::vector<std::string>& names, LeftCopies left,
                      std::vector<std::string>* held_uploads) const;
  bool RebuildFromItemFiles();

  std::shared_ptr<WorkingTable> table_;
  std::shared_ptr<const ItemLocation> location_;
};

}  // namespace ombrelin
