// A text message between the store and a device. Its headers live in the row as well as in its message file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocols/activesync/items/item_conversion.h"

namespace ombrelin {

inline constexpr std::string_view kSmsMessageClass = "IPM.Note.Mobile.SMS";

/// Nothing when the id is not in the index; a message whose file cannot be read has no body.
std::optional<AS_ItemData> AS_GetSMSAsString(const STOREINDEXTYPE& index, std::string_view id, const ItemFetch& fetch);

/// Takes the addresses, read state and date into the row, and writes the message file anew from the row and the body.
/// Nothing when that file could not be written.
std::optional<AS_ItemUpdate> AS_SetSMSProperties(STOREINDEXTYPE& index, IndexItem& item, XmlNode data, UpdateMode mode,
                                                 const ItemWriter& writer);

/// The header lines that the row gives a message file, each ending in CR LF, with a "Received" line when asked.
std::string SerialiseHeadersDirectFromIndex(const IndexItem& item, bool add_received);

/// Every line end becomes CR LF.
std::string NormalizeLineFeeds(std::string_view text);

}  // namespace ombrelin
