// The counters of a folder's saved rows, kept beside the shared rows so that a save counts only the rows it changed.
#pragma once

#include <memory>

#include "store/folders/folder_status.h"
#include "store/index/table/stored_index.h"
#include "store/index/table/table_changes.h"

namespace ombrelin {

/// The counters of a table without holes: its rows, those whose flags hold "\SEEN", "\ANSWERED", "\FLAGGED",
/// "\DELETED" and "\RECENT", and the place of the first seen row. The rest stay 0.
FOLDERSTATUSTYPE CountRows(const IndexTable& table);

/// The counters of `after`, which `changes` made of `before`, whose counters were `counted`; at the cost of the
/// changes, unless the first seen row lost its flag: then the rows after it are read up to the next seen one.
FOLDERSTATUSTYPE CountersAfter(const IndexTable& before, FOLDERSTATUSTYPE counted, const IndexTable& after,
                               const TableChanges& changes);

/// The same for saved rows: counted once for each version, or followed from the version that it was saved over.
/// Safe on any thread.
FOLDERSTATUSTYPE SavedCounters(const std::shared_ptr<const StoredIndex>& stored);

/// Records that `after` was saved over `before` by `changes`, so that its counters follow from those of `before`, where
/// they are known, at the cost of the changes alone.
void NoteSavedOver(const std::shared_ptr<const StoredIndex>& before, const std::shared_ptr<const StoredIndex>& after,
                   const TableChanges& changes);

}  // namespace ombrelin
