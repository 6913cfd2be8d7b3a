// A folder's counters, as the flags of its rows give them.
#pragma once

#include "store/folders/folder_status.h"
#include "store/index/table/index_table.h"
#include "store/index/table/table_changes.h"

namespace ombrelin {

/// Messages, Seen, Answered, Flagged, Deleted, Recent, FirstSeen and LastUID of a table without
/// holes; the counts of direct insertions are 0.
FOLDERSTATUSTYPE CountFlags(const IndexTable& table);

/// The same for `after`, from the counters of `before` and the changes between the two: it reads
/// the changed rows, and from the first seen row of `before` on until it meets a seen one.
FOLDERSTATUSTYPE CountFlagsAfter(const FOLDERSTATUSTYPE& counted, const IndexTable& before, const IndexTable& after,
                                 const TableChanges& changes);

}  // namespace ombrelin
