// The calendar and task folders that a CalDAV request works on.
#pragma once

#include <memory>
#include <string_view>

#include "http/request_attributes.h"
#include "protocols/dav/framework/object_class.h"

namespace ombrelin {

class Multistatus;
class StoreFolder;

/// Whether items may be stored in or queried from the collection at `url`: a calendar or task collection, or one
/// whose last segment is "calendar", "calendars" or "tasks".
bool IsCalendarCollectionURL(const RequestAttributes& attributes, std::string_view url);

/// The resource's folder, as a task list for Task and as a calendar otherwise; null when it does not open.
std::unique_ptr<StoreFolder> OpenResourceCalendar(const MESSAGECOMMANDPACK& command, ObjectClass object_class);

/// The same, with `busy` as OpenResourceFolder tells it.
std::unique_ptr<StoreFolder> OpenResourceCalendar(const MESSAGECOMMANDPACK& command, ObjectClass object_class,
                                                  bool& busy);

/// The same for an answer about its items, which a folder that cannot be read now marks busy (see OpenResourceFolder).
std::unique_ptr<StoreFolder> OpenResourceCalendar(Multistatus& answer, ObjectClass object_class);

}  // namespace ombrelin
