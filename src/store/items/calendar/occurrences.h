// The days on which a recurrence rule falls.
#pragma once

#include <vector>

#include "formats/vdata/recurrence_rule.h"

namespace ombrelin {

/// The starts of a series from `from` to `to`, all on the wall clock. `start` is always its first. The rule's count
/// is applied; its end date is left to the caller, who knows the zone.
std::vector<FileTime> ListOccurrences(const RRULETYPE& rule, FileTime start, FileTime from, FileTime to);

}  // namespace ombrelin
