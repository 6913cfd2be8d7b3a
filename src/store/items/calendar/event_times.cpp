/*
 * Works out when one event block takes place, and which occurrences of a series a property names.
 * The constructor settles the zone, then whether the event lasts all day, then its start and its
 * end, each step using the ones before. Later calls read further properties by the same rules, so
 * that their times can be compared with the start. A free function picks the block that stands for
 * the series.
 */
#include "store/items/calendar/event_times.h"

#include "foundation/dates.h"
#include "foundation/strings.h"
#include "store/index/property_types.h"

namespace ombrelin {
namespace {

bool IsBareDate(std::string_view value) { return !Contains(value, "T"); }

}  // namespace

// The initialisers run in the order in which the members are declared, and ZoneOf reads the
// calendar, the block and the owner's zone, so zone_ must stay declared after them.
CalendarEvent::CalendarEvent(std::string_view calendar, std::string_view event, const TQ_VCAL_TZ& owner_zone)
    : calendar_(calendar), text_(event), owner_zone_(owner_zone), properties_(event), zone_(ZoneOf("DTSTART")) {
  const std::string start = getVCALString(properties_, "DTSTART");
  // Must be set before any ReadTime, which depends on it. The test for an empty start matters
  // because IsBareDate is true for an empty string.
  all_day_ = !start.empty() && DecideAllDay(start);
  start_ = ReadTime(start, zone_);
  end_ = ReadEnd();
}

std::optional<FileTime> CalendarEvent::TimeOf(std::string_view property) const {
  return ReadTime(getVCALString(properties_, property), ZoneOf(property));
}

TQ_VCAL_TZ CalendarEvent::ZoneOf(std::string_view property) const {
  TQ_VCAL_TYPE context{.Text = std::string(calendar_), .Component = std::string(text_)};
  VCalendar_ParseTimeZoneInformation(context, property);
  return VCalendar_HasTimeZoneInformation(context) ? context.TZ : owner_zone_;
}

// Full times are read in the holder's zone, but the form, all-day or not, is that of this series.
std::vector<FileTime> CalendarEvent::OccurrencesNamedBy(const CalendarEvent& holder, std::string_view property) const {
  const std::vector<std::string> lists = getVCALStrings(holder.properties_, property);
  if (lists.empty()) return {};
  const TQ_VCAL_TZ zone = holder.ZoneOf(property);
  const std::string start = getVCALString(properties_, "DTSTART");
  const std::string_view time_of_day = std::string_view(start).substr(GetDatePart(start).size());

  std::vector<FileTime> times;
  for (const std::string& list : lists) {
    const std::string values = ReplaceCharacter(list, ';', ',');  // vCalendar 1.0 separates with ";"
    for (std::string_view value : SplitDelimitedString(values, ',')) {
      value = TerminateAtChar(value, '/');  // a period of RDATE, whose length the series gives
      // With DTSTART 20240105T090000, the bare date 20240112 becomes 20240112T090000 in the
      // series' zone.
      const auto time = IsBareDate(value) ? ReadTime(Concat(value, time_of_day), zone_) : ReadTime(value, zone);
      if (time) times.push_back(*time);
    }
  }
  // The times keep the order of the text and any duplicates, so InstancesNear sorts them before it
  // searches.
  return times;
}

bool CalendarEvent::RecursInUtc() const {
  return getVCALString(properties_, "DTSTART").ends_with('Z') &&
         ContainsNoCase(getVCALString(properties_, "RRULE"), "FREQ=");
}

bool CalendarEvent::DecideAllDay(std::string_view start) const {
  for (const std::string_view flag : {"X-MICROSOFT-CDO-ALLDAYEVENT", "X-FUNAMBOL-ALLDAY"}) {
    // The first flag present decides either way: a false one makes even a bare date no all-day
    // event.
    if (const auto stated = GetVCALItem(properties_, flag)) return atoBOOL(stated->Value) != 0;
  }
  if (EqualsNoCase(getVCALString(properties_, "X-EPOCAGENDAENTRYTYPE"), "ANNIVERSARY") || IsBareDate(start))
    return true;

  const auto from = ConvertVCALTimetoFILETIME(start);
  const auto to = ConvertVCALTimetoFILETIME(getVCALString(properties_, "DTEND"));
  if (!from || !to || !Contains(start, "T000000")) return false;
  // Midnight to midnight gives 86400 seconds and midnight to 23:59:59 gives 86399. Longer events
  // need a flag or a bare date to count as all-day.
  const int64_t length = FileTime_DiffInSecs(*from, *to);
  return length == kSecondsPerDay || length == kSecondsPerDay - 1;
}

std::optional<FileTime> CalendarEvent::ReadTime(std::string_view value, const TQ_VCAL_TZ& zone) const {
  if (all_day_) return ConvertVCALTimetoFILETIME(GetDatePart(value));
  return ConvertVCALTimetoFILETIME(VCAL_ApplyTimeZoneSection(zone, value));
}

std::optional<FileTime> CalendarEvent::ReadEnd() const {
  std::optional<FileTime> end = ReadTime(getVCALString(properties_, "DTEND"), ZoneOf("DTEND"));
  if (!start_) return end;
  if (!end) end = FILETIME_AddSeconds(*start_, GetISO8601Seconds(getVCALString(properties_, "DURATION")).value_or(0));
  // An all-day event from 20240105T000000 to 20240105T235959 has both times cut to 5 January, so
  // its end is moved to 6 January.
  return all_day_ && end == start_ ? FILETIME_AddSeconds(*start_, kSecondsPerDay) : end;
}

std::optional<std::string_view> FindMasterComponent(std::string_view calendar, std::string_view name) {
  const std::vector<VSectionText> blocks = FindVSections(calendar, name);
  for (const VSectionText& block : blocks) {
    if (!GetVCALItem(block.Inner, "RECURRENCE-ID")) return block.Inner;
  }
  // EventSeries recognises the master by the address of this view, so it must point into
  // `calendar` and not into a copy.
  return blocks.empty() ? std::nullopt : std::optional(blocks.front().Inner);
}

}  // namespace ombrelin
