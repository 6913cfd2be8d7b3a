/*
 * Keeps an item's row and its file in step through one shared time stamp. Values meant for the
 * file wait in the row under a prefix until the commit takes them; writing the file then sets the
 * same stamp on both. A scan compares the two and loads only files whose time differs from their
 * row's stamp, so any code that changes one side has to bring the other along.
 */
#include "store/items/item_storage.h"

#include <algorithm>

#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "store/folders/change_stamp.h"
#include "store/index/item_properties.h"
#include "store/index/sorted_index.h"
#include "store/items/item_values.h"

namespace ombrelin {
namespace {

constexpr std::string_view kStagedPrefix = "TQ_STAGED_";

// A row cannot hold an empty text, so each staged value follows this.
constexpr std::string_view kStagedValueMark = "=";

/// The time without what the item's stamp cannot express; none when that has no form for it.
FileTime RoundToStamp(const IndexItem& item, FileTime time) {
  if (item.Kind() != StoreKind::Tasks) return ConvertFileTime64ToFileTime(ConvertToFileTime64(time));
  const int64_t seconds = UnixTimeFromFileTime(time);
  return seconds > 0 && seconds <= UINT32_MAX ? UnixTimeToFileTime(seconds) : FileTime{};
}

void SetRowStamp(IndexItem& item, FileTime stamp) {
  const bool in_seconds = item.Kind() == StoreKind::Tasks;
  item.SetProperty("MODIFIEDDATE",
                   in_seconds ? static_cast<uint32_t>(UnixTimeFromFileTime(stamp)) : ConvertToFileTime64(stamp));
}

// Starts from the later of row and file, so a file changed from outside counts too; a missing one
// counts as zero. The last rounding makes the time exactly one that the row can hold, as Scan
// compares for equality.
FileTime NextItemStamp(const IndexItem& item, std::string_view path) {
  const FileTime of_row = StoreItem_GetModifiedTime(item).value_or(FileTime{});
  const FileTime of_file = RoundToStamp(item, GetFileModifiedFileTime(path).value_or(FileTime{}));
  return RoundToStamp(item, NextChangeStamp(std::max(of_row, of_file)));
}

}  // namespace

bool StageFileValue(IndexItem& item, std::string_view store_name, std::string_view value) {
  // An empty value is kept as "=", which GetStagedFileValue turns back into empty text; a row
  // without the property means that nothing is staged.
  return MessageIndex_SetItemProperty(item, Concat(kStagedPrefix, store_name), Concat(kStagedValueMark, value));
}

std::optional<std::string> GetStagedFileValue(const IndexItem& item, std::string_view store_name) {
  const std::string staged = item.GetPropertyAsString(Concat(kStagedPrefix, store_name));
  if (staged.empty()) return std::nullopt;
  return staged.substr(kStagedValueMark.size());
}

void DropStagedFileValues(IndexItem& item) {
  for (const auto& [name, value] : item.GetPropertiesAsMap()) {
    if (name.starts_with(kStagedPrefix) || name == kUnsavedMark) item.RemoveNodeProperty(name);
  }
}

FileResult<std::string> ReadItemFile(const IndexItem& item) {
  const auto path = StoreIndex_GetItemFilePath(item);
  if (!path) return FileError::InvalidName;
  return ReadFile(*path);
}

bool WriteItemFile(IndexItem& item, std::string_view content) {
  const auto path = StoreIndex_GetItemFilePath(item);
  if (!path || !CreateDirectories(GetParentFromPath(*path))) return false;
  // Taken before the write, while the old file's time can still be read.
  const FileTime stamp = NextItemStamp(item, *path);
  if (!ReplaceFile(*path, content, {.Modified = stamp})) return false;
  // Only after the file is replaced: if that fails, the row keeps the stamp of the old file.
  SetRowStamp(item, stamp);
  return true;
}

// Leaves the file's content alone; only the times of file and row move.
void UpdateStoreItemModifiedNode(IndexItem& item) {
  const auto path = StoreIndex_GetItemFilePath(item);
  if (!path) return;
  const FileTime stamp = NextItemStamp(item, *path);
  SetFileModifiedTime(*path, stamp);
  SetRowStamp(item, stamp);
}

// The file gets the stamp's exact time, so that a later write shows even when it falls into the same step.
void AdoptFileStamp(IndexItem& item) {
  const auto path = StoreIndex_GetItemFilePath(item);
  if (!path) return;
  const FileTime written = GetFileModifiedFileTime(*path).value_or(FileTime{});
  const FileTime old_stamp = StoreItem_GetModifiedTime(item).value_or(FileTime{});
  if (written == old_stamp) return;

  const FileTime stamp = RoundToStamp(item, written);
  // The row would not show the change if its stamp stayed or went back. For a task stamped 100 s,
  // a file written at 100.4 s rounds to 100, so both get the next stamp; one written at 103.2 s
  // gives 103 to both.
  if (stamp <= old_stamp) return UpdateStoreItemModifiedNode(item);
  if (stamp != written) SetFileModifiedTime(*path, stamp);
  SetRowStamp(item, stamp);
}

// Adds and reloads rows, but removes none. False means that the folder could not be listed.
bool StampedItemKind::Scan(SORTEDSTOREINDEXTYPE& index) const {
  const auto files = ListDirectory(index.Location().FolderPath, pattern_, EntryKind::Files);
  if (!files) return false;
  for (const FileInfo& file : *files) {
    if (file.Name.starts_with('_') || file.Name.starts_with('.')) continue;
    if (auto known = index.SelectNodeByMessageID(file.Name)) {
      // A file that cannot be read now leaves its row as it is.
      if (StoreItem_GetModifiedTime(*known) != file.Modified) static_cast<void>(LoadItem(*known));
    } else if (IndexItem item = index.NewItem(file.Name); LoadItem(item)) {
      index.AppendItem(item);
    }
  }
  return true;
}

std::optional<PropertyValue> GetRowProperty(const IndexItem& item, const TQ_PROPMAP& map, std::string_view name) {
  // Names that begin with "@" or "!" are not looked up in the row first, so they are passed on
  // without the test for presence.
  const bool always_there = map.StoreName.starts_with('@') || map.StoreName.starts_with('!');
  if (!always_there && !item.HasProperty(map.StoreName)) return std::nullopt;
  return GetPropertyFromIndex(item, map, name);
}

}  // namespace ombrelin
