// From a task's properties to a calendar with one VTODO, under the UID it was made with. Times are UTC.
#pragma once

#include <string>
#include <string_view>

#include "store/index/index_item.h"

namespace ombrelin {

/// The iCalendar STATUS for each value of "PR_BNP_Status".
inline constexpr std::string_view kTaskStatusNames[] = {"", "IN-PROCESS", "COMPLETED", "NEEDS-ACTION", "CANCELLED"};

/// The iCalendar 2.0 form.
std::string GenerateVToDoFromStoreItemProps(const IndexItem& item);

/// The vCalendar 1.0 form that the sync engine lists. The description's line breaks are lone LFs, which continue its
/// line and must be encoded before a client gets the text.
std::string GetVTaskFromCurrentStoreItem(const IndexItem& item);

}  // namespace ombrelin
