// Between an uploaded vCard and a contact's properties.
#pragma once

#include <string>
#include <string_view>

#include "store/index/index_item.h"

namespace ombrelin {

/// Replaces the contact's properties by those of a vCard 2.1 or 3.0; what the card lacks is cleared. The caller
/// commits. False, with nothing set, when the text has no complete card.
[[nodiscard]] bool SetStoreItemPropsFromVCARD(IndexItem& item, std::string_view text);

/// The card's UID as "CONTACTUID" holds it once the card is stored; empty when it has none.
std::string GetContactUIDFromVCARD(std::string_view text);

/// A vCard 2.1 with only the contact's name, nickname and address.
std::string GenerateVCARDFromStoreItemProps(const IndexItem& item);

}  // namespace ombrelin
