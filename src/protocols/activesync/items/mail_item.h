// A message of the store as a device sees it, and what a device may change of it: read state, flag and categories.
#pragma once

#include <optional>
#include <string_view>

#include "protocols/activesync/items/conversion_modes.h"
#include "protocols/activesync/items/item_conversion.h"

namespace ombrelin {

/// The message's elements: headers from its row, body and attachments from its file, a meeting's details from its
/// calendar part. A text message is written as one, with `kSmsItemClass`. Nothing when the id is not in the index.
std::optional<AS_ItemData> AS_GetEMailAsString(const STOREINDEXTYPE& index, std::string_view id,
                                               const ItemFetch& fetch);

/// Applies subject, addresses, read state, flag and categories to the row, and gives the flag change.
std::optional<AS_ItemUpdate> AS_SetEMailProperties(STOREINDEXTYPE& index, IndexItem& item, XmlNode data,
                                                   UpdateMode mode, const ItemWriter& writer);

}  // namespace ombrelin
