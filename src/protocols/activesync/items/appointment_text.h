// The parts of an appointment's calendar text that travel as elements of their own: attendees, and the exceptions of
// a series.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/xml_document.h"
#include "store/items/calendar/appointment_properties.h"

namespace ombrelin {

/// Puts a device's attendees into a calendar text, in place of every ATTENDEE line it has, or after its first
/// "BEGIN:VEVENT". A node without attendees leaves the text alone. Gives the attendees' addresses.
std::vector<std::string> SetAttendees(std::string& calendar, XmlNode attendees);

/// The value of a parameter ("CN", "PARTSTAT") of a calendar line, in any case, without its quotes; empty when absent.
std::string GetAttendeeParam(std::string_view line, std::string_view name);

/// What a calendar text says of a series beyond its master's properties.
struct RecurringAppointmentData {
  std::vector<AppointmentProperties> Exceptions{};  ///< the events with a RECURRENCE-ID, in order
  std::string DeletedDates{};                       ///< the master's EXDATE values, comma-separated
  std::string MasterStart{};
  std::string MasterEnd{};
};

/// Reads the events of a calendar text. An exception without DTSTART is all-day when `all_day` says the master is.
RecurringAppointmentData ExtractRecurringAppointmentDataAndDeletions(std::string_view calendar, bool all_day);

}  // namespace ombrelin
