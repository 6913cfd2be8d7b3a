// The Windows time-zone database, answered from the system's tzdata.
#pragma once

#include <optional>
#include <string_view>

#include "platform/clock.h"

namespace ombrelin {

/// A zone's current rule, as the "TZI" registry value holds it. UTC = local time + Bias + the season's bias, in
/// minutes. In a date, Year is 0, Day is the week of the month (5 for the last) and the time is the wall time before
/// the change. Without daylight saving both dates and DaylightBias are all zero.
struct TimeZoneRecord {
  int Bias = 0;
  int StandardBias = 0;
  int DaylightBias = 0;
  SystemTime StandardDate{};
  SystemTime DaylightDate{};
};

/// The zone of a Windows name such as "W. Europe Standard Time", in any case; nothing for an unknown name.
/// Any thread may call it.
std::optional<TimeZoneRecord> CAL_TimeZoneOffsetsByTZName(std::string_view name);

}  // namespace ombrelin
