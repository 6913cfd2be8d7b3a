// From calendar text (iCalendar 2.0 or vCalendar 1.0) to the properties of an appointment or task. The caller
// commits. A value that cannot be read is passed over.
#pragma once

#include <string_view>

#include "store/index/index_item.h"

namespace ombrelin {

enum class CalendarLoadMode {
  StoreText = 1,  ///< the text becomes the item's "PR_BNP_vCalendar", in its 7-bit form
  Rebuild = 2,    ///< the text is the item's own
};

/// Sets an appointment from the text's master event. Local times without a zone are the owner's mailbox's.
void SetStoreItemPropsFromVCALENDAR(IndexItem& item, std::string_view text,
                                    CalendarLoadMode mode = CalendarLoadMode::StoreText);

/// Sets a task from the text's VTODO.
void SetStoreTaskPropsFromVCALENDAR(IndexItem& item, std::string_view text,
                                    CalendarLoadMode mode = CalendarLoadMode::StoreText);

/// Sets a task from the inner text of a VTODO, whose local times have `offset` ("+0100", or empty), in a calendar of
/// that VERSION.
void SetStoreItemPropsFromVToDo(IndexItem& item, std::string_view todo, std::string_view offset,
                                std::string_view version);

}  // namespace ombrelin
