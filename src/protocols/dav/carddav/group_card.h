// A contact group as a vCard 3.0, the same for GET and for "address-data".
#pragma once

#include <optional>
#include <string>

#include "store/index/index_item.h"

namespace ombrelin {

/// The group's card: its name as FN, the N that it was given (its name without one), one member line for each
/// member, and its UID (its id without one). A member is an address, a contact of the same folder by that contact's
/// UID, or a UID that no contact of the folder has yet. Nothing for a group without a name.
std::optional<std::string> GroupVCard(const IndexItem& group);

}  // namespace ombrelin
