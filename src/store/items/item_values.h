// Typed access to an item's properties by their MAPI-style names. The item is a row of an index, or the current item
// of an open StoreFolder. A property that a contact, group, appointment or task lacks is absent, whatever its type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/index/index_item.h"
#include "store/index/property_types.h"

namespace ombrelin {

/// A property as text, in the store's form: text that is not ASCII may be an encoded word (see RemoveQPMarkup).
std::optional<std::string> StoreItem_GetText(const IndexItem& item, std::string_view name);

/// A number or flag.
std::optional<int32_t> StoreItem_GetInteger(const IndexItem& item, std::string_view name);

/// A date; nothing too for a property of another type.
std::optional<FileTime> StoreItem_GetTime(const IndexItem& item, std::string_view name);

/// Sets a property, which reaches the item's file at its commit. False when the item's kind does not know the name.
bool StoreItem_SetProperty(IndexItem& item, std::string_view name, const PropertyValue& value);

/// The time of the item's stamp, whichever form its kind keeps it in; nothing without one.
std::optional<FileTime> StoreItem_GetModifiedTime(const IndexItem& item);

}  // namespace ombrelin
