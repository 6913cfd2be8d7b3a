// Appointments and tasks as the index sees them.
#pragma once

#include "store/index/item_kind.h"

namespace ombrelin {

const ItemKind& AppointmentKind();
const ItemKind& TaskKind();

}  // namespace ombrelin
