// The zone of an appointment as a device sends it ("Calendar:TimeZone"): a base64 Windows time-zone record, read into
// and written from the calendar's own zone. Also moves a rebuilt calendar text into a zone. Any thread may call these;
// what goes wrong is reported and answered with the failure value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/vdata/calendar_context.h"
#include "formats/vdata/time_zone.h"
#include "foundation/xml_document.h"
#include "platform/clock.h"

namespace ombrelin {

/// The 172-byte record of docs/formats/activesync-time-zone.md. In a change date the year is 0 for every year, the day
/// is the week of the month (5 for the last) and day of week 0 is Sunday.
struct AS_TimeZone {
  static constexpr size_t kSize = 172;
  static constexpr size_t kNameLength = 32;  ///< with the zero that ends it

  int32_t Bias = 0;
  std::u16string StandardName{};
  SystemTime StandardDate{};
  int32_t StandardBias = 0;
  std::u16string DaylightName{};
  SystemTime DaylightDate{};
  int32_t DaylightBias = 0;

  /// Reads as much of the record as there is: missing fields are zero, and a name ends at its 32nd unit.
  static AS_TimeZone FromBytes(std::string_view bytes);

  /// The 172 bytes. A longer name is cut so that its zero fits.
  std::string ToBytes() const;
};

/// The zone of a device's base64 value; nothing when it does not decode. With `corrections`, a change date for every
/// year is given the year 2000, which the calendar's rules need.
std::optional<TQ_VCAL_TZ> GetVCALTZFromString(std::string_view text, bool corrections);

/// The record of a calendar zone. A zone without daylight saving and with one offset has an empty standard date.
AS_TimeZone AS_Convert_TQ_VCAL_TZ(const TQ_VCAL_TZ& zone);

/// A calendar's zone as a device gets it.
struct AppointmentTimeZone {
  std::string Value{};  ///< the record in base64
  int Offset = 0;       ///< minutes east of UTC in force at the start given; 0 without one
};

/// The zone of a parsed calendar, which is parsed into `calendar.TZ` unless known already. Nothing when the calendar
/// has no zone.
std::optional<AppointmentTimeZone> GetAppointmentTimezoneString(TQ_VCAL_TYPE& calendar,
                                                                std::optional<FileTime> start = std::nullopt);

/// The same for a calendar text.
std::optional<AppointmentTimeZone> GetAppointmentTimezoneString(std::string_view calendar,
                                                                std::optional<FileTime> start = std::nullopt);

/// Puts the zone's VTIMEZONE in place of the text's, or before its first event. A zone without a name is called
/// "Unk".
void SetVCalendarTimeZoneBlock(std::string& text, const TQ_VCAL_TZ& zone);

/// Makes the zone the calendar's: its VTIMEZONE replaces the text's, or comes before the first event, and that
/// event's DTSTART and DTEND, written in UTC, become wall times in the zone. When the start moves to another day the
/// event's rule moves with it.
void ApplyVCALTZToVCalendar(std::string& text, const TQ_VCAL_TZ& zone);

/// How a start moved into a zone changed its day.
struct DayChange {
  int Days = 0;     ///< 1 or -1 when the day of the month changed, else 0
  int Year = 2001;  ///< the local year, when it did
};

/// Rewrites the first event's property (DTSTART, DTEND) from UTC to a wall time in the zone, with the zone's TZID.
/// False when the first event has no such line. With `change`, records a change of day.
bool ChangeVCalendarTimeIntoTimeZone(std::string& text, std::string_view property, const TQ_VCAL_TZ& zone,
                                     DayChange* change = nullptr);

/// Moves the first event's rule by the day change; nothing happens without one.
void AdjustVCalendarRRule(std::string& text, const DayChange& change);

/// A time that a device sent, and the zone's offset in force at it.
struct OffsetDate {
  FileTime Time{};  ///< UTC when the text ends in "Z", else as written
  int Offset = 0;   ///< minutes east of UTC; 0 for an unknown zone
};

/// The child element `name` of `container` read as a date-time; nothing when it is absent or no date.
std::optional<OffsetDate> GetOffsetDate(std::string_view name, XmlNode container, const TQ_VCAL_TZ& zone);

}  // namespace ombrelin
