// A note between the store and a device: a subject and a body, kept as a message file.
#pragma once

#include <optional>
#include <string_view>

#include "protocols/activesync/items/item_conversion.h"

namespace ombrelin {

/// Nothing when the server id is not in the index; a note whose file cannot be read has no body.
std::optional<AS_ItemData> AS_GetNoteAsString(const STOREINDEXTYPE& index, std::string_view id, const ItemFetch& fetch);

std::optional<AS_ItemUpdate> AS_SetNoteProperties(STOREINDEXTYPE& index, IndexItem& item, XmlNode data, UpdateMode mode,
                                                  const ItemWriter& writer);

}  // namespace ombrelin
