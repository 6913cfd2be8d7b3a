// A calendar's time zone: two yearly changes with their offsets. Offsets are minutes east of UTC, or "+hhmm" texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/vdata/recurrence_rule.h"
#include "platform/clock.h"

namespace ombrelin {

/// A STANDARD or DAYLIGHT block: the change into that season.
struct TQ_VCAL_TZ_SECTION {
  SystemTime Start{};  ///< DTSTART, or a zone record's change date. Its time of day is that of every change.
  RRULETYPE Rule;      ///< Daily when the section has no rule.
  std::string OffsetFrom;
  std::string OffsetTo;
};

struct TQ_VCAL_TZ {
  std::string Name;  ///< Empty while no zone is known.
  TQ_VCAL_TZ_SECTION Standard;
  TQ_VCAL_TZ_SECTION Daylight;  ///< Absent when its start month is 0.
};

/// The zone of a Windows name, such as a mailbox's "TimeZone" option; nothing for an unknown name.
std::optional<TQ_VCAL_TZ> VCAL_GetNamedTimeZone(std::string_view name);

/// The section for a zone record's change date (see TimeZoneRecord). It has a rule only when the date has a month.
TQ_VCAL_TZ_SECTION VCAL_SetTimeZoneSectionFromRegStruct(const SystemTime& change_date, int from_minutes,
                                                        int to_minutes);

/// The wall time at which a section begins in a year; nothing unless its rule is yearly and names a day.
std::optional<FileTime> VCalendar_GetTZChangeOver(const TQ_VCAL_TZ_SECTION& section, int year);

/// Whether an instant is read on the zone's own clocks or in UTC. It matters in the hours around a change.
enum class TimeBasis { WallClock, Utc };

/// The offset in force at an instant; empty for a zone that is not known.
std::string VCalendar_GetApplicableOffsetString(const TQ_VCAL_TZ& zone, FileTime instant, TimeBasis basis);

/// The same in minutes; 0 for a zone that is not known.
int VCalendar_GetApplicableOffset(const TQ_VCAL_TZ& zone, FileTime instant, TimeBasis basis);

/// The minutes of an offset text; 0 for an empty one.
int VCalendar_ConvertOffsetStringToLong(std::string_view offset);

/// Whether a date-time text carries its own zone: it holds "+", "-", "G" or "Z".
bool VCalendar_TimeCarriesZone(std::string_view value);

/// A local date-time text with the offset in force appended: "20200101T100000+0100". A text that carries its own
/// zone or is no date is returned as it is.
std::string VCAL_ApplyTimeZoneSection(const TQ_VCAL_TZ& zone, std::string_view value);

/// The zone as a VTIMEZONE block, every line ended by CR LF.
std::string VCalendar_BuildVTimeZone(const TQ_VCAL_TZ& zone);

}  // namespace ombrelin
