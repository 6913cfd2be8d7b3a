// What contacts, groups, appointments and tasks share on disk: one file each, whose time is the row's stamp, written
// once for each commit. The caller holds the folder's lock file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_status.h"
#include "store/index/item_kind.h"

namespace ombrelin {

/// Keeps a value that belongs in the item's file with its row until the commit, and marks the row as changed.
bool StageFileValue(IndexItem& item, std::string_view store_name, std::string_view value);

/// The value that awaits the commit, which may be empty; nothing when none does.
std::optional<std::string> GetStagedFileValue(const IndexItem& item, std::string_view store_name);

/// Forgets those values, and the row's mark.
void DropStagedFileValues(IndexItem& item);

/// The item's file; `InvalidName` when the item has none.
FileResult<std::string> ReadItemFile(const IndexItem& item);

/// Replaces the item's file, and gives file and row their next stamp. False when the old file stands.
[[nodiscard]] bool WriteItemFile(IndexItem& item, std::string_view content);

/// Gives row and file their next stamp: a packed time, but seconds since 1970 for a task.
void UpdateStoreItemModifiedNode(IndexItem& item);

/// Stamps a row that was just read from its file with that file's time.
void AdoptFileStamp(IndexItem& item);

/// The base of the four kinds: it scans and stamps for them.
class StampedItemKind : public ItemKind {
 public:
  /// `pattern` matches the kind's files.
  explicit StampedItemKind(std::string_view pattern) : pattern_(pattern) {}

  /// Loads only the files that are new or whose time is not their row's stamp.
  bool Scan(SORTEDSTOREINDEXTYPE& index) const override;

  void StampItem(IndexItem& item) const override { UpdateStoreItemModifiedNode(item); }

 private:
  std::string_view pattern_;
};

/// A property that a name map places in the row; nothing when the row lacks it.
std::optional<PropertyValue> GetRowProperty(const IndexItem& item, const TQ_PROPMAP& map, std::string_view name);

}  // namespace ombrelin
