// The order of the DOM form's older layout, which lists rows by ID: kept from one save to the next, as sorting a
// large folder's IDs anew on every change costs more than the change.
#pragma once

#include <cstdint>
#include <vector>

#include "store/index/table/stored_index.h"
#include "store/index/table/table_changes.h"

namespace ombrelin {

/// The slots of `table`, which has no holes, by ascending ID.
std::vector<uint32_t> SortById(const IndexTable& table);

/// The same for `after`, found from the order that `before` keeps: only the rows that `changes` added or renamed are
/// placed anew. Sorts when `before` keeps none.
std::vector<uint32_t> KeepIdOrder(const StoredIndex& before, const IndexTable& after, const TableChanges& changes);

/// The order of a table read from a file, when the file held its rows by ID; empty when it did not.
std::vector<uint32_t> IdOrderOfFile(const IndexTable& table);

}  // namespace ombrelin
