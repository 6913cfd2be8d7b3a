/*
 * Each change to a row looks the id up in SortedIndex, has the item's kind read, stamp or delete
 * the file behind it, and marks the index dirty for a later save. The functions that add, re-read
 * or remove rows hold StoreIndexMutexLock around the change, so that two threads cannot both
 * append the same id. An item's file is dealt with first and its row second, both in adding and in
 * deleting, so a failure on disk does not leave the index ahead of the folder.
 */
#include "store/index/index_rows.h"

#include "foundation/errors.h"
#include "foundation/strings.h"
#include "store/folders/store_path.h"
#include "store/index/flag_list.h"
#include "store/index/item_kind.h"
#include "store/index/kinds/message_rows.h"

namespace ombrelin {
namespace {

// MailKind::LoadItem passes empty flags on, hence the direct call for mail. A file area item also
// ends in LoadMessageRow, but by way of its kind and without the flags.
bool LoadRow(IndexItem& item, std::string_view flags) {
  return IsMailKind(item.Kind()) ? LoadMessageRow(item, flags) : GetItemKind(item.Kind()).LoadItem(item);
}

// A rescan met the file before its deliverer came to say what flags it has.
void AddLateFlags(IndexItem& item, std::string_view flags) {
  if (!IsMailKind(item.Kind()) || !IsFlagList(flags)) return;
  std::string merged = item.GetPropertyAsString("FLAGSTATUS");
  bool changed = false;
  // The |= does not short-circuit, so the remaining flags are still appended after one has changed
  // the list.
  for (const std::string_view flag : SplitDelimitedString(flags, ' ')) changed |= AppendToFlagList(merged, flag);
  if (!changed) return;
  item.SetNodeText("FLAGSTATUS", merged);
  GetItemKind(item.Kind()).StampItem(item);
}

void DiscountRow(FOLDERSTATUSTYPE& counters, std::string_view flags) {
  // Takes one off a counter above zero and leaves others alone: 3 becomes 2, 0 stays 0. Counters
  // that lag behind the rows thus do not turn negative.
  const auto lower = [](int32_t& counter) { counter -= counter > 0; };
  lower(counters.Messages);
  if (ContainsNoCase(flags, "SEEN")) lower(counters.Seen);
  if (ContainsNoCase(flags, "RECENT")) {
    lower(counters.New);
    lower(counters.NewTotal);
  }
}

}  // namespace

std::optional<IndexItem> StoreIndex_GetItemByMessageID(const STOREINDEXTYPE& index, std::string_view id) {
  return index.SortedIndex.SelectNodeByMessageID(id);
}

std::optional<IndexItem> StoreIndex_CreateItem(STOREINDEXTYPE& index, std::string_view id, IfRowExists existing) {
  const StoreIndexMutexLock lock(index);
  // An id that has a row is answered before its name is checked, and without marking the index
  // dirty.
  if (auto row = index.SortedIndex.SelectNodeByMessageID(id))
    return existing == IfRowExists::Select ? row : std::nullopt;

  IndexItem item = index.SortedIndex.NewItem(id);
  if (!IsValidStoreName(id) || !index.SortedIndex.AppendItem(item)) return std::nullopt;
  StoreIndex_MarkAsDirty(index);
  return item;
}

std::optional<IndexItem> StoreIndex_GetItem(STOREINDEXTYPE& index, std::string_view id) {
  if (index.MessageClass != StoreKind::Contacts) return std::nullopt;
  const std::optional<IndexItem> row = index.SortedIndex.SelectNodeByMessageID(id);
  return row ? row : StoreIndex_InsertItem(index, id);
}

std::optional<IndexItem> StoreIndex_InsertItem(STOREINDEXTYPE& index, std::string_view id, std::string_view flags) {
  const StoreIndexMutexLock lock(index);
  if (!index.SortedIndex.IsLoaded() || !IsValidStoreName(id) || !IsItemFileName(id)) return std::nullopt;

  // StoreIndex_GetItem has searched before this lock was taken, and a row may have come in since.
  // Searching again keeps the id from being appended twice.
  std::optional<IndexItem> item = index.SortedIndex.SelectNodeByMessageID(id);
  if (item) {
    AddLateFlags(*item, flags);
  } else {
    item = index.SortedIndex.NewItem(id);
    if (!LoadRow(*item, flags) || !index.SortedIndex.AppendItem(*item)) return std::nullopt;
  }
  StoreIndex_MarkAsDirty(index);
  return item;
}

std::optional<IndexItem> StoreIndex_UpdateItem(STOREINDEXTYPE& index, std::string_view id, std::string_view flags) {
  const StoreIndexMutexLock lock(index);
  std::optional<IndexItem> item = index.SortedIndex.SelectNodeByMessageID(id);
  // For a mail row that has a UID and a nonzero MODIFIEDDATE, a flag list given here does not
  // reach FLAGSTATUS, but a "SIZE=" or "0xe9f=" text still takes effect.
  if (!item || !LoadRow(*item, flags)) return std::nullopt;
  StoreIndex_MarkAsDirty(index);
  return item;
}

std::optional<int64_t> StoreIndex_RemoveItem(STOREINDEXTYPE& index, std::string_view ids, FOLDERSTATUSTYPE* counters) {
  const StoreIndexMutexLock lock(index);
  if (!index.SortedIndex.IsLoaded()) return std::nullopt;

  int64_t bytes = 0;
  for (const std::string& id : ConvertMessageListToSet(ids)) {
    std::optional<IndexItem> item = index.SortedIndex.SelectNodeByMessageID(id);
    if (!item) continue;
    // Size and flags must be read before RemoveFromIndex. The cast lets a size of 2 GiB or more
    // that reads back negative count in full: -1294967296 adds 3000000000.
    bytes += static_cast<uint32_t>(item->GetPropertyAsInteger("SIZE"));
    if (counters) DiscountRow(*counters, item->GetPropertyAsString("FLAGSTATUS"));
    item->RemoveFromIndex();
    StoreIndex_MarkAsDirty(index);
  }
  return bytes;
}

bool StoreIndex_DeleteItem(STOREINDEXTYPE& index, IndexItem& item) {
  return Guarded(false, [&] {
    const StoreIndexMutexLock lock(index);
    if (!item.HasItemSelected() || !GetItemKind(item.Kind()).DeleteItem(item)) return false;
    // The id is needed here, so the selection is cleared afterwards; left in place, it would refer
    // to a removed row.
    index.SortedIndex.RemoveItemsByID({item.Id()});
    item.ClearSelectedNode();
    StoreIndex_MarkAsDirty(index);
    return true;
  });
}

bool StoreIndex_DeleteItem(STOREINDEXTYPE& index, std::string_view id) {
  std::optional<IndexItem> item = index.SortedIndex.SelectNodeByMessageID(id);
  return item && StoreIndex_DeleteItem(index, *item);
}

void SetStoreIndexItemFields(const STOREINDEXTYPE& index, IndexItem& item) {
  ItemLocation location = StoreIndex_GetLocation(index);
  for (const auto field :
       {&ItemLocation::Postoffice, &ItemLocation::Mailbox, &ItemLocation::Folder, &ItemLocation::FolderPath}) {
    // The kind is not in this list, so it comes from the handle even when the item has another.
    if (!(item.Location().*field).empty()) location.*field = item.Location().*field;
  }
  item.SetLocation(std::move(location));
}

// Adding half a kilobyte before the shift rounds to the nearest: 511 gives 0, 512 gives 1, 1535
// gives 1 and 1536 gives 2.
int64_t RoundToKilobytes(int64_t bytes) { return (bytes + 512) >> 10; }

}  // namespace ombrelin
