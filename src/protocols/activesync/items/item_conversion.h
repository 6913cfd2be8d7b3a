// Items of every kind between the store and a device. The handle's kind (`MessageClass`) chooses the conversion.
// The caller's thread must have the handle to itself. Errors are reported and passed on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocols/activesync/items/conversion_modes.h"
#include "store/index/store_index.h"

namespace ombrelin {

/// The elements of the item with this store id. Nothing when it is not in the index, or its kind has no conversion.
/// A message whose file cannot be read is written from its row alone.
std::optional<AS_ItemData> AS_GetItemAsString(const STOREINDEXTYPE& index, std::string_view id, const ItemFetch& fetch);

/// What came of applying a device's elements.
struct AS_ItemUpdate {
  /// For mail, the flags that the device set and cleared, as change notifications name them. Often empty.
  std::string FlagChange{};
};

/// Applies an "ApplicationData" element to an item of the index, and marks the handle dirty. The caller then commits
/// the item. Nothing for a null node, a kind without conversion, and a file that could not be written.
[[nodiscard]] std::optional<AS_ItemUpdate> AS_SetItemProperties(STOREINDEXTYPE& index, IndexItem& item, XmlNode data,
                                                                UpdateMode mode, const ItemWriter& writer);

}  // namespace ombrelin
