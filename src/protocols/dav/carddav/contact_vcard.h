// A contact's vCard as "address-data" hands it out.
#pragma once

#include <optional>
#include <string>

#include "store/index/index_item.h"

namespace ombrelin {

/// The stored vCard in the configured "VCARD Target Version" (3.0 when it is not set): rewritten for 3.0 and above,
/// with its encoded words decoded below that. Nothing when the item has no card.
std::optional<std::string> ReturnVCARDProp(const IndexItem& item);

}  // namespace ombrelin
