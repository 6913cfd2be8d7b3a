// A contact between the store and a device.
#pragma once

#include <optional>
#include <string_view>

#include "protocols/activesync/items/item_conversion.h"

namespace ombrelin {

/// Nothing when the server id is not in the index.
std::optional<AS_ItemData> AS_GetContactAsString(const STOREINDEXTYPE& index, std::string_view id,
                                                 const ItemFetch& fetch);

/// Under `UpdateMode::Full` a name or address that the device left out is cleared.
std::optional<AS_ItemUpdate> AS_SetContactProperties(STOREINDEXTYPE& index, IndexItem& item, XmlNode data,
                                                     UpdateMode mode, const ItemWriter& writer);

}  // namespace ombrelin
