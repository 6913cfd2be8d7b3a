// StoreKind: what a folder holds.
#pragma once

#include "foundation/item_ids.h"
