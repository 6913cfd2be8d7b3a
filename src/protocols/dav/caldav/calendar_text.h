// The iCalendar text of appointments and tasks, as GET and the "calendar-data" property hand it out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/vdata/time_zone.h"
#include "http/request_record.h"
#include "protocols/dav/framework/data_selection.h"
#include "protocols/dav/framework/object_class.h"
#include "store/index/index_item.h"

namespace ombrelin {

/// Whether the client gets calendar text in UTF-8: an Apple client, or one that sends "Accept-Charset:".
bool CalDAV_WantsUTF8(const MESSAGECOMMANDPACK& command);

/// Appends the item's VTIMEZONE blocks that `zones` lacks, and its events (Appointment) or its first VTODO (Task).
/// An item without stored text adds nothing, with a warning.
void StoreItem_GetAppointmentData(const IndexItem& item, std::string& zones, std::string& components,
                                  ObjectClass object_class, bool utf8);

/// A whole calendar around zones and components.
std::string CalendarEnvelope(std::string_view zones, std::string_view components);

/// The whole calendar of one item, as GET sends it.
std::string CalendarItemText(const IndexItem& item, ObjectClass object_class);

/// The item's text for "calendar-data": the stored one, or one made from its properties, in iCalendar 2.0 and valid
/// UTF-8. Nothing for an item that selects no row.
std::optional<std::string> ReturnVCALENDARProp(const IndexItem& item, ObjectClass object_class, bool utf8);

/// The component that the items of a folder of that class hold: VTODO for tasks, else VEVENT.
std::string_view ComponentOfClass(ObjectClass object_class);

/// An item's text for "calendar-data" as a request's calendar-data element asks for it: its occurrences in a range
/// expanded, or its overrides and busy periods limited to one, then only the asked blocks and properties. Floating
/// times are `owner_zone`'s, the resource mailbox's.
std::string SelectCalendarData(std::string text, const DataSelection& selection, ObjectClass object_class,
                               const TQ_VCAL_TZ& owner_zone);

}  // namespace ombrelin
