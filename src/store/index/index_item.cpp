#include "store/index/index_item.h"

#include <utility>

#include "foundation/strings.h"
#include "store/folders/folder_paths.h"
#include "store/folders/store_path.h"
#include "store/index/table/working_table.h"

namespace ombrelin {
namespace {

/// SEQ and IDX are no row's texts: they are made up from the row's place.
bool IsPlaceName(std::string_view name) { return name == "SEQ" || name == "IDX"; }

std::optional<std::string> FindItemFolder(const ItemLocation& location) {
  if (!location.FolderPath.empty()) return location.FolderPath;
  return GetItemFolderPath(location.Postoffice, location.Mailbox, location.Folder);
}

std::optional<std::string> BuildItemPath(const IndexItem& item, std::string_view prefix) {
  const std::string id = item.Id();
  const std::optional<std::string> folder = FindItemFolder(item.Location());
  if (!folder || !IsValidStoreName(id)) return std::nullopt;
  return AppendStoreName(*folder, Concat(prefix, id));
}

}  // namespace

void IndexItem::CreateNew() {
  ClearSelectedNode();
  own_row_ = std::make_shared<IndexItemPropertyContainer>();
}

IndexItem IndexItem::Clone() const {
  IndexItem copy;
  copy.location_ = location_;
  if (const auto* row = Row()) copy.own_row_ = std::make_shared<IndexItemPropertyContainer>(*row);
  return copy;
}

bool IndexItem::HasItemSelected() const { return Row() != nullptr; }

void IndexItem::ClearSelectedNode() {
  own_row_.reset();
  table_.reset();
  id_.clear();
}

bool IndexItem::HasProperty(std::string_view name) const { return !GetPropertyAsString(name).empty(); }

std::string IndexItem::GetPropertyAsString(std::string_view name) const {
  const bool is_place = table_ && IsPlaceName(name);
  if (is_place) table_->CompactRows();

  const IndexItemPropertyContainer* row = Row();
  if (!row) return {};
  if (!is_place) return std::string(row->Text(name));

  const size_t place_in_file = name == "IDX" ? table_->Rows().Slots()[slot_].PlaceInFile : 0;
  return std::to_string(place_in_file != 0 ? place_in_file : slot_ + 1);
}

std::string_view IndexItem::PropertyText(std::string_view name) const {
  const IndexItemPropertyContainer* row = Row();
  return row ? row->Text(name) : std::string_view();
}

int32_t IndexItem::GetPropertyAsInteger(std::string_view name) const {
  // In place, as a listing reads each of its rows' dates.
  return static_cast<int32_t>(ToInt64(IsPlaceName(name) ? GetPropertyAsString(name) : PropertyText(name)));
}

bool IndexItem::SetAttributeText(std::string_view name, std::string_view value) {
  if (!Row() || !IsStorablePropertyName(name)) return false;
  if (own_row_) {
    own_row_->Set(name, value);
    return true;
  }
  if (name == "UID" || !table_->Edit().Set(slot_, name, value)) return false;
  if (name == "ID") id_ = table_->Rows().Slots()[slot_].Row->Id();
  return true;
}

bool IndexItem::SetNodeText(std::string_view name, std::string_view value) {
  if (name == "FLAGSTATUS") SetAttributeText("READ", ContainsNoCase(value, "\\SEEN") ? "1" : "0");
  return SetAttributeText(name, value);
}

bool IndexItem::SetProperty(std::string_view name, uint32_t value) {
  return SetAttributeText(name, std::to_string(value));
}

void IndexItem::RemoveNodeProperty(std::string_view name) {
  const IndexItemPropertyContainer* row = Row();
  if (!row || row->Text(name).empty()) return;
  if (own_row_) {
    own_row_->Remove(name);
  } else if (name != "ID" && name != "UID") {
    table_->Edit().Unset(slot_, name);
  }
}

void IndexItem::ClearNonKeyProperties() {
  for (const auto& [name, value] : GetPropertiesAsMap()) {
    if (name != "ID" && name != "UID") RemoveNodeProperty(name);
  }
}

PropertyTexts IndexItem::GetPropertiesAsMap() const {
  PropertyTexts properties;
  if (const auto* row = Row()) {
    for (const auto [key, value] : *row) properties.emplace_hint(properties.end(), key->Name, value);
  }
  return properties;
}

void IndexItem::SetPropertiesFromMap(const PropertyTexts& properties) {
  for (const auto& [name, value] : properties) SetAttributeText(name, value);
}

bool IndexItem::RemoveFromIndex() {
  if (!table_ || !Row()) return false;
  table_->Edit().Remove(slot_);
  ClearSelectedNode();
  return true;
}

const ItemLocation& IndexItem::Location() const {
  static const ItemLocation kNowhere;
  return location_ ? *location_ : kNowhere;
}

void IndexItem::SetLocation(ItemLocation location) {
  location_ = std::make_shared<const ItemLocation>(std::move(location));
}

const IndexItemPropertyContainer* IndexItem::Row() const {
  if (!table_) return own_row_.get();

  const IndexTable& table = table_->Rows();
  const TableSlots& slots = table.Slots();
  if (slot_ >= slots.size() || !slots[slot_].Row || slots[slot_].Row->Id() != id_) {
    const std::optional<size_t> moved_to = table.FindId(id_);
    if (!moved_to) return nullptr;
    slot_ = *moved_to;
  }
  return slots[slot_].Row.get();
}

bool ClearStoreItemDirtyStatus(IndexItem& item) {
  item.RemoveNodeProperty(kUnsavedMark);
  return item.HasItemSelected();
}

bool StoreIndexItem_SetPaths(IndexItem& item) {
  ItemLocation location = item.Location();
  const std::optional<std::string> folder = FindItemFolder(location);
  if (!folder) return false;
  location.FolderPath = *folder;
  item.SetLocation(std::move(location));
  return true;
}

std::optional<std::string> StoreIndex_GetItemFilePath(const IndexItem& item) { return BuildItemPath(item, ""); }

std::optional<std::string> StoreIndex_GetItemTempFilePath(const IndexItem& item) { return BuildItemPath(item, "_"); }

}  // namespace ombrelin
