// From an appointment's properties to a VEVENT. Texts keep the store's form, so they may hold encoded words, which
// ReformatVData decodes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/index/index_item.h"

namespace ombrelin {

/// One event of an appointment: the master, or an exception. Times are vCalendar dates or date-times.
struct AppointmentProperties {
  std::string Organizer{};  ///< an address
  std::string Subject{};
  std::string Start{};
  std::string End{};
  std::string Location{};
  std::string TimeStamp{};  ///< an exception's stamp as the device sent it; never written
  std::string Body{};
  std::string AlarmBlock{};  ///< a whole VALARM, without its last line end
  int32_t Sensitivity = 0;
  std::string RecurrenceId{};  ///< the start of the occurrence that this exception replaces
  bool Deleted = false;
  bool AllDay = false;
  bool RecurrenceIdIsDate = false;  ///< the master is all-day
  std::string Rule{};               ///< the whole line, from "RRULE:" on
  std::string LastModified{};
  std::string UID{};
  std::string ExceptionDates{};  ///< comma-separated
};

/// The master event; nothing when the item selects no row.
std::optional<AppointmentProperties> GetAppointmentPropertiesFromStoreItemProps(const IndexItem& item);

/// One VEVENT with CR LF before each of its lines and none after the last. No value but the alarm block can start a
/// line of its own.
std::string serializeEventProperties(const AppointmentProperties& event);

/// A text as the value of one iCalendar line: backslashes, commas, semicolons and line breaks are escaped.
std::string EscapeCalendarText(std::string_view text);

/// The same for a vCalendar 1.0 line, where commas and semicolons stand as they are.
std::string EscapeVersion1CalendarText(std::string_view text);

/// What opens a calendar generated from properties, without its last line end.
inline constexpr std::string_view kGeneratedCalendarHeader =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tessaroute//Tessaroute//EN";

/// A whole calendar with the master event; nothing when the item selects no row.
std::optional<std::string> GenerateVEVENTFromStoreItemProps(const IndexItem& item);

}  // namespace ombrelin
