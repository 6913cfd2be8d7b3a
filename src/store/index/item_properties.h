// An item's properties by their MAPI-style names ("PR_SUBJECT"), whatever its kind. Names are
// compared without regard to case.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "store/index/index_item.h"
#include "store/index/property_types.h"

namespace ombrelin {

struct STOREINDEXTYPE;

inline constexpr std::string_view TQ_ITEM_ID = "TQ_ITEM_ID";
inline constexpr std::string_view TQ_ITEM_CLASS = "TQ_ITEM_CLASS";
inline constexpr std::string_view TQ_ITEM_MODIFIEDDATE = "TQ_ITEM_MODIFIEDDATE";

/// A property in the value type that the item's kind gives it; nothing when the name is unknown or
/// the property absent. A number or date that a row lacks reads as its empty text would convert.
/// Every kind also has "TQ_POSTOFFICE", "TQ_MAILBOX", "TQ_FOLDER" and "TQ_FOLDER_PATH".
std::optional<PropertyValue> StoreIndex_GetItemPropertyItem(const IndexItem& item, std::string_view name);

/// Sets a property of the selected row, to be written to the item's file at its commit. False when
/// the kind does not know the name, or the value could not be stored.
bool StoreIndex_SetItemPropertyItem(IndexItem& item, std::string_view name, const PropertyValue& value);

/// The same, marking the handle dirty. With an `id`, `item` first selects that row, which is
/// created when missing; with neither id nor row, it gets a new row of its own.
bool StoreIndex_SetItemProperty(STOREINDEXTYPE& index, IndexItem& item, std::string_view id, std::string_view name,
                                const PropertyValue& value);

// What the item kinds build their readers and writers from.

/// One line of a name map.
struct NamedProperty {
  std::string_view Name{};
  TQ_PROPMAP Map{};
};

/// The three names above, which every kind has.
std::optional<TQ_PROPMAP> MAPIPropNameToSystemPropName(std::string_view name);

/// Looks a name up among the system names, then in `map`.
std::optional<TQ_PROPMAP> FindPropertyMapping(std::span<const NamedProperty> map, std::string_view name);

/// A row's property by its store name, cut to 1023 bytes; empty when absent. Nothing without a row.
std::optional<std::string> StoreIndex_GetItemProperty(const IndexItem& item, std::string_view store_name);

/// The same whole; nothing when absent.
std::optional<std::string> StoreIndex_GetItemPropertyAlloc(const IndexItem& item, std::string_view store_name);

/// Reads a mapped property from the row, with the reader that its stored type asks for, and
/// converts it to its value type. Nothing when it is absent or cannot be converted.
std::optional<PropertyValue> GetPropertyFromIndex(const IndexItem& item, const TQ_PROPMAP& map, std::string_view name);

/// A caller's value as the text to store. Where there is no conversion, that is reported on
/// standard output and the value's own text is given.
std::string ConvertToStoredText(const TQ_PROPMAP& map, std::string_view name, const PropertyValue& value);

/// Sets a row's property by its store name and marks the row as having a file to write. An item
/// without a row gets a new one of its own. False when the row refuses the property.
bool MessageIndex_SetItemProperty(IndexItem& item, std::string_view store_name, std::string_view value);

}  // namespace ombrelin
