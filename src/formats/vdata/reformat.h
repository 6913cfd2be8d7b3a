// Rewrites a whole vCard or vCalendar object for a target version.
#pragma once

#include <string>
#include <string_view>

#include "formats/vdata/vdata_reader.h"

namespace ombrelin {

/// The object for `target_version` (2.1 or 3.0 for a card, 2.0 for a calendar, 0 to keep its version): parameters
/// and encodings take that version's form, empty properties go, and an object without a UID gets `uid` when one is
/// given. Empty when the text does not load.
std::string ReformatVData(std::string_view text, double target_version, std::string_view uid = {});

/// The same on a tree, which should have been loaded with its folds kept.
void ReformatVDataTree(VDataReader& reader, double target_version, std::string_view uid = {});

}  // namespace ombrelin
