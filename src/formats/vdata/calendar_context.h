// Walks the components of one calendar text, and finds the zone in which its local times are meant.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "formats/vdata/time_zone.h"

namespace ombrelin {

/// The parsing context of one text. Start with `TQ_VCAL_TYPE vcal{.Text = text}`.
struct TQ_VCAL_TYPE {
  std::string Text{};
  size_t Cursor = 0;        ///< Where VCalendar_FindNext goes on.
  std::string Component{};  ///< The inner text of the block last found.
  TQ_VCAL_TZ TZ{};
};

/// Makes the text's first block of that name the component; false, and no component, when there is none.
bool VCalendar_FindFirst(TQ_VCAL_TYPE& context, std::string_view name);

/// The same for the next block.
bool VCalendar_FindNext(TQ_VCAL_TYPE& context, std::string_view name);

/// Whether the context knows a zone.
bool VCalendar_HasTimeZoneInformation(const TQ_VCAL_TYPE& context);

/// Fills the zone from the text's VTIMEZONE, else from its 1.0 TZ property, unless a zone is known already. The
/// reference property of the component (without one, of the first event or task) picks among several zones and
/// their historic rules. When the component's reference time carries its own zone, none is filled in.
void VCalendar_ParseTimeZoneInformation(TQ_VCAL_TYPE& context, std::string_view reference_property = "DTSTART");

/// A text's standard offset as "+hhmm": the TZOFFSETTO of its first VTIMEZONE's first STANDARD block or, without a
/// VTIMEZONE, its TZ property. Empty when it has neither.
std::string VCalendar_GetStandardOffset(std::string_view text);

}  // namespace ombrelin
