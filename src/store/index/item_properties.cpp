/*
 * Translates between the property names callers use and the texts a row stores. A name is first
 * resolved to a TQ_PROPMAP, which holds the store name, the caller's value type and the stored
 * type; reading converts stored to value type, writing the other way round. The item's kind owns
 * the name map and calls back into the helpers here, so the public getters and setters go through
 * GetItemKind while the helpers work on the row directly. A write also leaves kUnsavedMark on the
 * row, which tells that its file is still to be written.
 */
#include "store/index/item_properties.h"

#include <algorithm>

#include "foundation/strings.h"
#include "platform/process.h"
#include "store/index/index_rows.h"
#include "store/index/item_kind.h"

namespace ombrelin {
namespace {

constexpr size_t kLongestFixedText = 1023;

constexpr NamedProperty kSystemProperties[] = {
    {TQ_ITEM_ID, {"@ID"}},
    {TQ_ITEM_CLASS, {"!CLASS", PropertyType::Integer, PropertyType::Text}},
    {TQ_ITEM_MODIFIEDDATE, {"MODIFIEDDATE", PropertyType::Integer, PropertyType::Text}},
};

constexpr std::pair<std::string_view, std::string ItemLocation::*> kLocationProperties[] = {
    {"TQ_POSTOFFICE", &ItemLocation::Postoffice},
    {"TQ_MAILBOX", &ItemLocation::Mailbox},
    {"TQ_FOLDER", &ItemLocation::Folder},
    {"TQ_FOLDER_PATH", &ItemLocation::FolderPath},
};

std::optional<TQ_PROPMAP> FindIn(std::span<const NamedProperty> map, std::string_view name) {
  const auto found = std::ranges::find_if(map, [&](const NamedProperty& p) { return EqualsNoCase(p.Name, name); });
  if (found == map.end()) return std::nullopt;
  return found->Map;
}

// Drops one leading "@", so "@ID" reads the row's "ID" and "SUBJECT" stays as it is.
std::string_view WithoutAttributeMark(std::string_view store_name) {
  return store_name.substr(store_name.starts_with('@') ? 1 : 0);
}

}  // namespace

std::optional<PropertyValue> StoreIndex_GetItemPropertyItem(const IndexItem& item, std::string_view name) {
  if (item.HasItemSelected()) {
    // The kind answers first. The location names below fill in when it has no value, and also
    // serve an item without a row; an empty location field counts as absent.
    if (auto value = GetItemKind(item.Kind()).GetProperty(item, name)) return value;
  }
  for (const auto& [location_name, field] : kLocationProperties) {
    if (EqualsNoCase(name, location_name) && !(item.Location().*field).empty()) return item.Location().*field;
  }
  return std::nullopt;
}

bool StoreIndex_SetItemPropertyItem(IndexItem& item, std::string_view name, const PropertyValue& value) {
  if (!item.HasItemSelected()) item.CreateNew();
  return GetItemKind(item.Kind()).SetProperty(item, name, value);
}

bool StoreIndex_SetItemProperty(STOREINDEXTYPE& index, IndexItem& item, std::string_view id, std::string_view name,
                                const PropertyValue& value) {
  // StoreIndex_CreateItem takes this lock again further down, so the lock must allow nesting
  // within one thread.
  const StoreIndexMutexLock lock(index);
  // Has to be worked out before StoreIndex_CreateItem, after which the id has a row in either
  // case.
  const bool new_row = !id.empty() && !index.SortedIndex.HasMessageID(id);
  if (!id.empty()) {
    const std::optional<IndexItem> row = StoreIndex_CreateItem(index, id);
    if (!row) return false;
    item = *row;
  } else if (!item.HasItemSelected()) {
    item = index.SortedIndex.NewItem({});
  }

  if (!StoreIndex_SetItemPropertyItem(item, name, value)) {
    // A row made just for this call is taken out again when the property is refused; one that was
    // there before stays.
    if (new_row) item.RemoveFromIndex();
    return false;
  }
  StoreIndex_MarkAsDirty(index);
  return true;
}

std::optional<TQ_PROPMAP> MAPIPropNameToSystemPropName(std::string_view name) {
  return FindIn(kSystemProperties, name);
}

std::optional<TQ_PROPMAP> FindPropertyMapping(std::span<const NamedProperty> map, std::string_view name) {
  // System names win, so a kind's map cannot redefine TQ_ITEM_ID, TQ_ITEM_CLASS or
  // TQ_ITEM_MODIFIEDDATE.
  const std::optional<TQ_PROPMAP> system = MAPIPropNameToSystemPropName(name);
  return system ? system : FindIn(map, name);
}

std::optional<std::string> StoreIndex_GetItemProperty(const IndexItem& item, std::string_view store_name) {
  if (!item.HasItemSelected()) return std::nullopt;
  // A name with "!" is not looked up in the row: the answer is the number of the item's kind, as
  // for "!CLASS".
  if (store_name.starts_with('!')) return std::to_string(static_cast<int>(item.Kind()));
  return std::string(CutUtf8(item.GetPropertyAsString(WithoutAttributeMark(store_name)), kLongestFixedText));
}

std::optional<std::string> StoreIndex_GetItemPropertyAlloc(const IndexItem& item, std::string_view store_name) {
  std::string text = item.GetPropertyAsString(WithoutAttributeMark(store_name));
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<PropertyValue> GetPropertyFromIndex(const IndexItem& item, const TQ_PROPMAP& map, std::string_view name) {
  // The choice of reader decides what an absent property means. A stored type of variable size
  // gives nothing when its text is empty, while one of fixed size passes the empty text on to the
  // conversion.
  std::optional<std::string> text = GetPropertyTypeSize(map.StoredType) == kVariablePropertySize
                                        ? StoreIndex_GetItemPropertyAlloc(item, map.StoreName)
                                        : StoreIndex_GetItemProperty(item, map.StoreName);
  if (!text) return std::nullopt;
  return TQProp_Convert(map.StoredType, map.ValueType, std::move(*text), name);
}

std::string ConvertToStoredText(const TQ_PROPMAP& map, std::string_view name, const PropertyValue& value) {
  // The types are in the opposite order to GetPropertyFromIndex, since the value travels from the
  // caller to the row.
  const std::optional<PropertyValue> stored = TQProp_Convert(map.ValueType, map.StoredType, value, name);
  if (!stored) WriteStandardOutput("No Conversion Available");
  return PropertyAsText(stored ? *stored : value);
}

bool MessageIndex_SetItemProperty(IndexItem& item, std::string_view store_name, std::string_view value) {
  if (!item.HasItemSelected()) item.CreateNew();
  // The order matters: the mark is set after the row has accepted the value, so a refused property
  // does not cause the file to be written.
  return item.SetNodeText(WithoutAttributeMark(store_name), value) && item.SetNodeText(kUnsavedMark, "1");
}

}  // namespace ombrelin
