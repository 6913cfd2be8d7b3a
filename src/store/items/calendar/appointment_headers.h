// The header lines in which an appointment's file repeats its row.
#pragma once

#include <string>
#include <string_view>

#include "store/index/index_item.h"

namespace ombrelin {

/// A new file: the row's headers and the empty line.
std::string Calendar_SaveFromIndexToMAI(const IndexItem& item);

/// A file with the row's headers in place of its own. Its other headers and its body stay as they are.
std::string Calendar_MergeIndexToMAI(const IndexItem& item, std::string_view message);

/// Sets the row properties that the file's first 300 header lines give.
void DOMCreateAppointmentNode(IndexItem& item, std::string_view message);

}  // namespace ombrelin
