// Contact groups: the row has the name and the UID, the file the members, one on each line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/index/item_kind.h"

namespace ombrelin {

const ItemKind& ContactGroupKind();

/// The lines of a group's file: ids of contacts, or a member's parameters, ":" and address.
std::vector<std::string> GetGroupMembers(const IndexItem& item);

}  // namespace ombrelin
