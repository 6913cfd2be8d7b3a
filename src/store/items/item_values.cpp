/*
 * Wraps the index's property access in typed getters and one setter. Each getter passes on an
 * absent property as nothing, so callers can tell it from an empty text or a zero.
 */
#include "store/items/item_values.h"

#include "foundation/dates.h"
#include "store/index/item_properties.h"

namespace ombrelin {

std::optional<std::string> StoreItem_GetText(const IndexItem& item, std::string_view name) {
  const auto value = StoreIndex_GetItemPropertyItem(item, name);
  return value ? std::optional(PropertyAsText(*value)) : std::nullopt;
}

std::optional<int32_t> StoreItem_GetInteger(const IndexItem& item, std::string_view name) {
  const auto value = StoreIndex_GetItemPropertyItem(item, name);
  return value ? std::optional(PropertyAsInteger(*value)) : std::nullopt;
}

std::optional<FileTime> StoreItem_GetTime(const IndexItem& item, std::string_view name) {
  const auto value = StoreIndex_GetItemPropertyItem(item, name);
  // The type is checked first, since std::get would throw on a value of another type.
  if (!value || !std::holds_alternative<FileTime>(*value)) return std::nullopt;
  return std::get<FileTime>(*value);
}

bool StoreItem_SetProperty(IndexItem& item, std::string_view name, const PropertyValue& value) {
  // With no item selected, nothing is handed to the index and the result is false.
  return item.HasItemSelected() && StoreIndex_SetItemPropertyItem(item, name, value);
}

std::optional<FileTime> StoreItem_GetModifiedTime(const IndexItem& item) {
  // The unsigned cast keeps a task's stamp beyond 2^31 seconds, in 2038, from counting as
  // negative. Zero means no stamp.
  const auto stamp = static_cast<uint32_t>(item.GetPropertyAsInteger("MODIFIEDDATE"));
  if (stamp == 0) return std::nullopt;
  return item.Kind() == StoreKind::Tasks ? UnixTimeToFileTime(stamp) : ConvertFileTime64ToFileTime(stamp);
}

}  // namespace ombrelin
