// A folder's counters, counted once for each saved version of its rows and then carried from save to save.
#pragma once

#include <memory>

#include "store/folders/folder_status.h"
#include "store/index/table/stored_index.h"
#include "store/index/table/table_changes.h"

namespace ombrelin {

/// The counters of `rows`, which have no holes: each row is a message, counted under the flags that it holds. The
/// last UID is the table's. Walks every row.
FOLDERSTATUSTYPE CountRows(const IndexTable& rows);

/// The counters of `after`, from those of `before` (`counted`) and the `changes` between the two, so that a change
/// to a few rows of a large table costs what those rows cost. Neither table may have holes.
FOLDERSTATUSTYPE CountChangedRows(const FOLDERSTATUSTYPE& counted, const IndexTable& before, const IndexTable& after,
                                  const TableChanges& changes);

/// The counters of a saved version: counted on the first ask, or carried from the version that it was saved from.
/// Kept while anyone holds the version. Safe on any thread.
FOLDERSTATUSTYPE SavedCounts(const std::shared_ptr<const StoredIndex>& saved);

/// Carries the counters of `before`, when they were asked for, to `after`, which `changes` made of it.
void CarryCounts(const std::shared_ptr<const StoredIndex>& before, const TableChanges& changes,
                 const std::shared_ptr<const StoredIndex>& after);

}  // namespace ombrelin
