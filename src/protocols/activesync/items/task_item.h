// A task between the store and a device. The stored task keeps a calendar made from its properties.
#pragma once

#include <optional>
#include <string_view>

#include "protocols/activesync/items/item_conversion.h"

namespace ombrelin {

/// Nothing when the server id is not in the index.
std::optional<AS_ItemData> AS_GetTaskAsString(const STOREINDEXTYPE& index, std::string_view id, const ItemFetch& fetch);

/// Under `UpdateMode::Full` a subject that the device left out is cleared.
std::optional<AS_ItemUpdate> AS_SetTaskProperties(STOREINDEXTYPE& index, IndexItem& item, XmlNode data, UpdateMode mode,
                                                  const ItemWriter& writer);

}  // namespace ombrelin
