/*
 * Answers selections from one folder's rows and makes changes to them in memory, all through a
 * WorkingTable that the index shares with the items it hands out. Such an item carries the table,
 * a row's ID and its slot instead of a copy of the row. Changes go through the table's Edit, and
 * selections by place or UID range first ask for CompactRows, since they count slots from 0
 * without gaps. Rows can be appended only once the table has a StoredIndex, even an empty one, as
 * that is what counts as loaded.
 */
#include "store/index/sorted_index.h"

#include <algorithm>
#include <utility>

#include "foundation/strings.h"
#include "store/index/table/flag_counts.h"
#include "store/index/table/table_changes.h"
#include "store/index/table/working_table.h"

namespace ombrelin {

// Both pointers are set from the start because the methods follow them unchecked. A moved-from
// index has neither, so it may only be assigned to or destroyed.
SORTEDSTOREINDEXTYPE::SORTEDSTOREINDEXTYPE()
    : table_(std::make_shared<WorkingTable>()), location_(std::make_shared<const ItemLocation>()) {}

void SORTEDSTOREINDEXTYPE::InitEmpty(ItemLocation location) {
  // Items of another folder must not find rows of the same ID here.
  if (location.FolderPath != location_->FolderPath) table_ = std::make_shared<WorkingTable>();
  location_ = std::make_shared<const ItemLocation>(std::move(location));
  // An empty StoredIndex is not the same as none: with it IsLoaded is true, while Close resets to
  // null.
  table_->Reset(std::make_shared<const StoredIndex>());
}

void SORTEDSTOREINDEXTYPE::Close() { table_->Reset(nullptr); }

bool SORTEDSTOREINDEXTYPE::IsLoaded() const { return table_->Stored() != nullptr; }

StoreIndexLoadState SORTEDSTOREINDEXTYPE::LoadState() const {
  return IsLoaded() ? StoreIndexLoadState::Full : StoreIndexLoadState::NotLoaded;
}

// Items share the location as a constant, so it is copied and replaced rather than changed. Items
// selected earlier keep the old kind.
void SORTEDSTOREINDEXTYPE::SetKind(StoreKind kind) {
  ItemLocation location = *location_;
  location.Kind = kind;
  location_ = std::make_shared<const ItemLocation>(std::move(location));
}

bool SORTEDSTOREINDEXTYPE::HasUnsavedChanges() const { return table_->IsEdited(); }

size_t SORTEDSTOREINDEXTYPE::getLength() const { return table_->Rows().RowCount(); }

uint32_t SORTEDSTOREINDEXTYPE::getLastUID() const { return table_->Rows().LastUid(); }

uint32_t SORTEDSTOREINDEXTYPE::getNextUID() {
  // Uses up a UID even if no row follows: after 41, one call gives 42 and the next 43. When
  // nothing is loaded, the last UID comes back unraised.
  if (IsLoaded()) table_->Edit().RaiseLastUid(getLastUID() + 1);
  return getLastUID();
}

IndexItem SORTEDSTOREINDEXTYPE::NewItem(std::string_view id) const {
  IndexItem item;
  item.location_ = location_;
  item.CreateNew();
  item.SetAttributeText("ID", id);
  return item;
}

bool SORTEDSTOREINDEXTYPE::AppendItem(IndexItem& item) {
  if (!IsLoaded() || !item.own_row_) return false;

  // With its UID in place beforehand, the copy that the table takes has no spare room.
  IndexItemPropertyContainer row = *item.own_row_;
  // A missing UID counts as 0 and is filled in: with a last UID of 41 the row gets "42". This
  // changes the copy only, so an item that Add refuses keeps its row as it was.
  if (row.Number("UID") == 0) row.Set("UID", std::to_string(getLastUID() + 1));
  const std::optional<size_t> slot = table_->Edit().Add(row);
  if (slot) item = ItemAt(*slot);
  return slot.has_value();
}

bool SORTEDSTOREINDEXTYPE::RemoveItemsByID(const IdSet& ids) {
  for (const std::string& id : ids) {
    // Each ID is looked up right before its removal, so no slot number is carried across an edit.
    // Edit is not called for an unknown ID.
    if (const auto slot = table_->Rows().FindId(id)) table_->Edit().Remove(*slot);
  }
  return IsLoaded();
}

bool SORTEDSTOREINDEXTYPE::HasMessageID(std::string_view id) const { return table_->Rows().FindId(id).has_value(); }

std::optional<IndexItem> SORTEDSTOREINDEXTYPE::SelectNodeByMessageID(std::string_view id) const {
  const std::optional<size_t> slot = table_->Rows().FindId(id);
  if (!slot) return std::nullopt;
  return ItemAt(*slot);
}

std::optional<IndexItem> SORTEDSTOREINDEXTYPE::SelectNodeByProperty(std::string_view name,
                                                                    std::string_view value) const {
  const std::optional<size_t> slot = table_->Rows().FindProperty(name, value);
  if (!slot) return std::nullopt;
  return ItemAt(*slot);
}

std::optional<IndexItem> SORTEDSTOREINDEXTYPE::SelectLastNode() const {
  const size_t rows = table_->CompactRows().RowCount();
  if (rows == 0) return std::nullopt;
  return ItemAt(rows - 1);
}

IndexItemList SORTEDSTOREINDEXTYPE::SelectAll() const { return ItemsBetween(0, table_->CompactRows().RowCount()); }

void SORTEDSTOREINDEXTYPE::ForEachItem(const std::function<void(const IndexItem&)>& visit) const {
  const IndexTable& table = table_->CompactRows();
  IndexItem item;
  item.table_ = table_;
  item.location_ = location_;
  // `table` is fetched once for the whole walk, which is why `visit` must not change the index.
  // The ID and the slot have to move together, as both name the row.
  for (size_t slot = 0; slot < table.RowCount(); ++slot) {
    item.id_ = table.Slots()[slot].Row->Id();
    item.slot_ = slot;
    visit(item);
  }
}

IndexItemList SORTEDSTOREINDEXTYPE::SelectNodesByMessageUID(std::span<const uint32_t> uids) const {
  const IndexTable& table = table_->CompactRows();
  IndexItemList items;
  items.reserve(uids.size());
  for (const uint32_t uid : uids) {
    if (const auto slot = table.FindUid(uid)) items.push_back(ItemAt(*slot));
  }
  return items;
}

std::shared_ptr<const StoredIndex> SORTEDSTOREINDEXTYPE::SavedRows() const {
  // Also null when nothing is loaded, since Stored is null then.
  return table_->IsEdited() ? nullptr : table_->Stored();
}

IndexItemList SORTEDSTOREINDEXTYPE::SelectNodeRangeByMessageUID(int32_t lower, int32_t upper) const {
  const IndexTable& table = table_->CompactRows();
  const size_t rows = table.RowCount();
  // Without this, `rows - 1` below would wrap round on an empty index.
  if (rows == 0) return {};

  const size_t first = lower == kOpenBound ? 0 : table.LowerBound(static_cast<uint32_t>(lower));
  // With UIDs 3, 5 and 9, a lower bound of 20 gives slot 3, past the end; the minimum brings it
  // back to slot 2, the row with UID 9.
  if (upper == kOpenBound) return ItemsBetween(std::min(first, rows - 1), rows);
  // ItemsBetween leaves out its end slot, so the end is the first UID above `upper`: with UIDs 3,
  // 5 and 9, the range 4 to 5 covers slot 1 only. The cast comes before the addition so that the
  // largest int32_t does not overflow.
  return ItemsBetween(first, table.LowerBound(static_cast<uint32_t>(upper) + 1));
}

IndexItemList SORTEDSTOREINDEXTYPE::SelectNodeRangeByPosition(int32_t lower, int32_t upper) const {
  const size_t rows = table_->CompactRows().RowCount();
  const auto inside = [&](int32_t place) { return place >= 0 && static_cast<size_t>(place) < rows; };
  if (lower == upper && !inside(lower)) return {};
  // With five rows, 1 to 3 selects three rows and 3 to 9 the last two. 7 to 9 selects all five, as
  // both bounds then count as open.
  return ItemsBetween(inside(lower) ? lower : 0, inside(upper) ? upper + 1 : rows);
}

IndexItemList SORTEDSTOREINDEXTYPE::SelectUnsaved() const {
  const TableSlots& slots = table_->CompactRows().Slots();
  IndexItemList items;
  for (size_t slot = 0; slot < slots.size(); ++slot) {
    if (!slots[slot].Row->Text(kUnsavedMark).empty()) items.push_back(ItemAt(slot));
  }
  return items;
}

FOLDERSTATUSTYPE SORTEDSTOREINDEXTYPE::GetFolderDetails() const {
  const IndexTable& rows = table_->CompactRows();
  const std::shared_ptr<const StoredIndex>& stored = table_->Stored();
  // The cheapest source that fits is used: without saved counters all rows are counted, after
  // edits the saved counters are adjusted by the difference between the tables, and otherwise they
  // are taken as they are.
  FOLDERSTATUSTYPE status =
      !stored || !stored->Counters ? CountFlags(rows)
      : table_->IsEdited() ? CountFlagsAfter(*stored->Counters, stored->Table, rows, CompareTables(stored->Table, rows))
                           : *stored->Counters;
  // Set from the table in all three cases, so that a UID raised by getNextUID without a row is
  // included.
  status.LastUID = static_cast<int32_t>(getLastUID());
  return status;
}

size_t SORTEDSTOREINDEXTYPE::GetFirstUnseen() const {
  size_t unseen = 0;
  for (const RowSlot& slot : table_->CompactRows().Slots()) {
    // Either mark is enough for a row to be seen. If the first row is seen the result is 0; if
    // none is, it is the number of rows.
    if (ContainsNoCase(slot.Row->Text("FLAGSTATUS"), "\\SEEN") || slot.Row->Text("READ") == "1") break;
    ++unseen;
  }
  return unseen;
}

IndexItem SORTEDSTOREINDEXTYPE::ItemAt(size_t slot) const {
  IndexItem item;
  item.table_ = table_;
  // The slot is not checked: it must come from this table, with no edit in between.
  item.id_ = table_->Rows().Slots()[slot].Row->Id();
  item.slot_ = slot;
  item.location_ = location_;
  return item;
}

IndexItemList SORTEDSTOREINDEXTYPE::ItemsBetween(size_t first_slot, size_t end_slot) const {
  IndexItemList items;
  // The test keeps the subtraction from wrapping when a range is reversed; such a range gives an
  // empty list.
  if (first_slot < end_slot) items.reserve(end_slot - first_slot);
  for (size_t slot = first_slot; slot < end_slot; ++slot) items.push_back(ItemAt(slot));
  return items;
}

}  // namespace ombrelin
