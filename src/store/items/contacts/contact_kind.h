// Contacts as the index sees them.
#pragma once

#include "store/index/item_kind.h"

namespace ombrelin {

const ItemKind& ContactKind();

}  // namespace ombrelin
