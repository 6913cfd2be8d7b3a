// A contact's vCard as "address-data" hands it out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/index/index_item.h"

namespace ombrelin {

/// The version in which contacts are served, for the configured "VCARD Target Version" (3.0 when it is not set): 3.0
/// for 3.0 and above, as the card writer knows no later version, and the stored 2.1 below that.
std::string_view ServedVCardVersion();

/// The stored vCard in the served version: rewritten for 3.0, or with its encoded words decoded in 2.1. Nothing when
/// the item has no card.
std::optional<std::string> ReturnVCARDProp(const IndexItem& item);

}  // namespace ombrelin
