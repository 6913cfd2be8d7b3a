// Where the appointments of a calendar lie in time, so that a query for a range tests only the rows that may be in it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "store/index/sorted_index.h"
#include "store/items/calendar/time_range_match.h"

namespace ombrelin {

/// The UIDs, ascending, of the rows of a calendar folder that may have an occurrence in `range`, for a query that
/// tests no alarms: every row but the appointments that happen once and lie elsewhere. What is learnt of the rows is
/// kept for the folder's next query, which reads again only the rows that changed since. Nothing when `index` has
/// unsaved changes: then every row must be tested. Safe on any thread.
std::optional<std::vector<uint32_t>> CalendarRowsNear(const SORTEDSTOREINDEXTYPE& index, const TimeRange& range);

}  // namespace ombrelin
