/*
 * Reads an event or a task out of calendar text and writes its values as properties of an index
 * item. The two calendar entry points find the master component, hand it to the setters and store
 * the text last, even when no such component was found. An event goes through CalendarEvent, which
 * brings its zone and its UTC times. A task is read with only a standard offset and the calendar's
 * version, since status and priority differ between versions. Both kinds end in
 * SetRecurrenceProperties for their rule.
 */
#include "store/items/calendar/item_from_calendar.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/vdata/seven_bit.h"
#include "foundation/dates.h"
#include "foundation/encoded_words.h"
#include "foundation/strings.h"
#include "store/items/calendar/event_times.h"
#include "store/items/calendar/item_recurrence.h"
#include "store/items/calendar/task_text.h"
#include "store/items/item_values.h"
#include "store/items/mailbox_time_zone.h"

namespace ombrelin {
namespace {

// Each name's place is its stored number.
constexpr std::string_view kBusyStatuses[] = {"FREE", "TENTATIVE", "BUSY", "OOF", "WORKINGELSEWHERE"};
// The places line up with kTaskStatusNames, so one stored number serves both versions: COMPLETED
// is 2 and NEEDS ACTION is 3 in each. ACCEPTED has place 0, the same number that an unlisted name
// gets.
constexpr std::string_view kTaskStatusNamesV1[] = {"ACCEPTED", "CONFIRMED", "COMPLETED", "NEEDS ACTION", "DECLINED"};

// The place of "BUSY" in kBusyStatuses, used for an event that states no status.
constexpr int32_t kBusy = 2;
constexpr int32_t kTaskInProcess = 1;
// Must stay the place of "COMPLETED" in both task tables, because SetTaskProgress compares a
// looked-up number with it.
constexpr int32_t kTaskCompleted = 2;

// Events and tasks share this table but use it differently: an event writes all three properties
// each time, a task only those whose line is present.
constexpr std::pair<std::string_view, std::string_view> kTextProperties[] = {
    {"LOCATION", "PR_LOCATION"}, {"DESCRIPTION", "PR_BODY"}, {"SUMMARY", "PR_SUBJECT"}};

/// 0 for a name that is not listed.
int32_t NumberOf(std::span<const std::string_view> names, std::string_view name) {
  // Case is ignored, so "busy" finds "BUSY" and gives 2.
  const auto found = std::ranges::find_if(names, [&](std::string_view listed) { return EqualsNoCase(listed, name); });
  return found == names.end() ? 0 : static_cast<int32_t>(found - names.begin());
}

// ASCII text is stored as it stands; only other text goes through the 7-bit conversion. A rebuild
// leaves the stored text alone.
void StoreCalendarText(IndexItem& item, std::string_view text, CalendarLoadMode mode) {
  if (mode == CalendarLoadMode::Rebuild) return;
  StoreItem_SetProperty(item, "PR_BNP_vCalendar",
                        StringIsValidASCII(text) ? std::string(text) : ConvertUTF8VCalendarTo7Bit(text));
}

// Without a UID line the stored one stays. A task that has none at all is later written under its
// item id.
void SetUID(IndexItem& item, const VCALPropertyFinder& properties) {
  if (const auto uid = GetVCALItem(properties, "UID")) StoreItem_SetProperty(item, "PR_BNP_AppointmentUID", uid->Value);
}

// The attendees decide the item's class: one address is enough for a meeting. An ATTENDEE value
// without "MAILTO:" adds no address, so an event with only such values is personal.
void SetParticipants(IndexItem& item, const VCALPropertyFinder& event) {
  std::vector<std::string> addresses;
  for (const std::string& attendee : getVCALStrings(event, "ATTENDEE")) {
    if (const auto address = FindAfterSubString(attendee, "MAILTO:")) addresses.emplace_back(*address);
  }
  // Both properties are written even with no address, so an update that drops the last attendee
  // turns a meeting back into a personal appointment and empties the list.
  StoreItem_SetProperty(item, "PR_CLASS", addresses.empty() ? "APPOINTMENT.PERSONAL" : "APPOINTMENT.MEETING");
  StoreItem_SetProperty(item, "PR_ATTENDEES", stringVectorJoin(addresses, ";"));

  const std::string organizer = getVCALString(event, "ORGANIZER");
  StoreItem_SetProperty(item, "PR_SENT_REPRESENTING_NAME", organizer);
  StoreItem_SetProperty(item, "PR_SENT_REPRESENTING_EMAIL_ADDRESS", organizer);
}

void SetEventRecurrence(IndexItem& item, const CalendarEvent& event) {
  const std::string rule = getVCALString(event.Properties(), "RRULE");
  const std::string start = getVCALString(event.Properties(), "DTSTART");
  // A series that recurs in UTC has its days in UTC already, so no offset is passed to move them
  // by.
  const std::string offset = event.RecursInUtc() ? "" : event.Zone().Standard.OffsetTo;
  // Must run before the pattern start is set below, because it writes that property too, from the
  // standard offset. For 09:00 in summer in a zone of +0100, it would leave 08:00Z where the event
  // starts at 07:00Z.
  SetRecurrenceProperties(item, rule, {start, offset, event.IsAllDay()});
  // The standard offset alone would be an hour off in summer.
  if (!rule.empty() && event.Start()) StoreItem_SetProperty(item, "PR_BNP_PatternStartDate", *event.Start());

  // The list is stored even when empty, so that dates excluded by an earlier text do not linger.
  // All-day events keep plain dates, others UTC times with a Z.
  std::vector<std::string> excluded;
  for (const FileTime time : event.OccurrencesNamedBy(event, "EXDATE")) {
    excluded.push_back(event.IsAllDay() ? FileTimeToGMTVCALDate(time) : FileTimeToGMTVCALTime(time) + "Z");
  }
  StoreItem_SetProperty(item, "PR_BNP_ExDate", stringVectorJoin(excluded, ","));
}

/// How far the alarm lies from the start; nothing without one.
std::optional<int64_t> GetAlarmSeconds(const CalendarEvent& event) {
  // Tries three forms in turn: a VALARM whose TRIGGER is a duration, a VALARM whose TRIGGER is a
  // time, and, without a VALARM, the time in version 1.0's AALARM. A duration needs no start and
  // is returned at once.
  std::string alarm_time;
  if (const auto alarm = FindVSection(event.Text(), "VALARM")) {
    alarm_time = getVCALString(alarm->Inner, "TRIGGER");
    if (const auto duration = GetISO8601Seconds(alarm_time)) return duration;
  } else {
    // AALARM holds several fields parted by semicolons, of which the time is the first.
    alarm_time = TerminateAtChar(getVCALString(event.Properties(), "AALARM"), ';');
  }
  const auto to_utc = [&](std::string_view value) {
    return ConvertVCALTimetoFILETIME(VCAL_ApplyTimeZoneSection(event.Zone(), value));
  };
  const auto time = to_utc(alarm_time);
  // An all-day start is read again through the zone, in the same way as the alarm, so that the two
  // can be compared.
  const auto start = event.IsAllDay() ? to_utc(getVCALString(event.Properties(), "DTSTART")) : event.Start();
  // Negative before the start, like a duration: a start at 09:00 and an alarm at 08:45 give -900.
  // If either time cannot be read, there is no reminder.
  return time && start ? std::optional(FileTime_DiffInSecs(*start, *time)) : std::nullopt;
}

void SetReminder(IndexItem& item, const CalendarEvent& event) {
  const auto seconds = GetAlarmSeconds(event);
  StoreItem_SetProperty(item, "PR_BNP_ReminderSet", seconds ? 1 : 0);
  // The old number of minutes stays on the item; "PR_BNP_ReminderSet" alone says that it no longer
  // counts.
  if (!seconds) return;
  // Whole minutes without a sign: -900 seconds become 15, and -90 become 1. The cap keeps a
  // far-off alarm time from overflowing the 32-bit property.
  const int64_t minutes = std::min<int64_t>(std::abs(*seconds / 60), INT32_MAX);
  StoreItem_SetProperty(item, "PR_BNP_ReminderMinutesBeforeStart", static_cast<int32_t>(minutes));
}

void VCalendar_SetStoreItemEventProps(IndexItem& item, const CalendarEvent& event) {
  const VCALPropertyFinder& properties = event.Properties();
  SetUID(item, properties);
  SetParticipants(item, properties);

  StoreItem_SetProperty(item, "PR_BNP_AllDayEvent", event.IsAllDay() ? 1 : 0);
  // A start or end that cannot be read leaves the item's earlier value in place.
  if (event.Start()) StoreItem_SetProperty(item, "PR_START_DATE", *event.Start());
  if (event.End()) StoreItem_SetProperty(item, "PR_END_DATE", *event.End());

  for (const auto& [line, property] : kTextProperties) {
    StoreItem_SetProperty(item, property, QPEncodeBufferToString(getVCALString(properties, line)));
  }
  const auto busy = GetVCALItem(properties, "X-MICROSOFT-CDO-BUSYSTATUS");
  // No line means busy, but a line with an unlisted name gives 0, which is free.
  StoreItem_SetProperty(item, "PR_BNP_BusyStatus", busy ? NumberOf(kBusyStatuses, busy->Value) : kBusy);
  StoreItem_SetProperty(item, "PR_BNP_X-EPOCAGENDAENTRYTYPE", getVCALString(properties, "X-EPOCAGENDAENTRYTYPE"));
  StoreItem_SetProperty(item, "PR_SENSITIVITY", ConvertSensitivityStringToLong(getVCALString(properties, "CLASS")));

  SetEventRecurrence(item, event);
  SetReminder(item, event);
}

void SetTaskProgress(IndexItem& item, const VCALPropertyFinder& todo, std::string_view version,
                     std::string_view offset) {
  // Kept as text to tell a missing line from a stated 0: "0" is stored, while a missing value
  // removes the property, so that ProgressLines in task_text.cpp writes no line for it.
  const std::string percent_text = getVCALString(todo, "PERCENT-COMPLETE");
  const double percent = std::atof(percent_text.c_str());
  if (percent_text.empty()) {
    item.RemoveNodeProperty("PERCCOMP");
  } else {
    StoreItem_SetProperty(item, "PR_BNP_PercentComplete", percent);
  }

  // A first guess from the percentage, for tasks without a STATUS: 40 gives 1, 100 gives 2, 0 or
  // none gives 0. A stated status replaces it, even one that is not listed and so becomes 0.
  int32_t status = percent == 100 ? kTaskCompleted : percent > 0 ? kTaskInProcess : 0;
  if (const auto stated = GetVCALItem(todo, "STATUS")) {
    status = NumberOf(ToInt(version) == 1 ? kTaskStatusNamesV1 : kTaskStatusNames, stated->Value);
  }
  StoreItem_SetProperty(item, "PR_BNP_Status", status);

  // Many clients mark a task done with its STATUS alone, and leave out the date it was done.
  const auto completed = ConvertVCALTimetoFILETIME(getVCALString(todo, "COMPLETED"), offset);
  // The line itself is enough: a COMPLETED date that cannot be read still marks the task done,
  // only without a date.
  const bool complete = HasVCALProperty(todo, "COMPLETED") || status == kTaskCompleted;
  StoreItem_SetProperty(item, "PR_BNP_Complete", complete ? 1 : 0);
  if (completed) {
    StoreItem_SetProperty(item, "PR_BNP_CompleteDate", *completed);
  } else {
    // Otherwise a task that is opened again would keep the date of its earlier completion.
    item.RemoveNodeProperty("COMPLETEDATE");
  }
}

// Tasks have scales of their own, which devices rely on. The importance is kept on iCalendar's scale of PRIORITY (1
// highest, 5 normal, 9 lowest), onto which version 1.0's high, normal and low (1, 2, 3) are moved.
void SetTaskScales(IndexItem& item, const VCALPropertyFinder& todo, std::string_view version) {
  // A missing CLASS or PRIORITY leaves the stored value as it was.
  if (const auto stated = GetVCALItem(todo, "CLASS")) {
    // The match is exact; every value but these two becomes 2.
    StoreItem_SetProperty(item, "PR_SENSITIVITY", stated->Value == "PUBLIC" ? 0 : stated->Value == "PRIVATE" ? 1 : 2);
  }
  if (const auto stated = GetVCALItem(todo, "PRIORITY")) {
    const int32_t priority = ToInt(stated->Value);
    // In version 1.0, 2 becomes 5, 3 becomes 9, and 1 stays 1. A number outside 0 to 9 is then
    // stored as 0, which is undefined priority.
    const int32_t kept = ToInt(version) == 1 ? (priority == 2 ? 5 : priority == 3 ? 9 : priority) : priority;
    StoreItem_SetProperty(item, "PR_IMPORTANCE", kept >= 0 && kept <= 9 ? kept : 0);
  }
}

void SetTaskDates(IndexItem& item, const VCALPropertyFinder& todo, std::string_view offset) {
  const std::string start_text = getVCALString(todo, "DTSTART");
  const FileTime due =
      ConvertVCALTimetoFILETIME(getVCALString(todo, "DUE"), offset).value_or(UnixTimeToFileTime(kNoDateUnixTime));
  StoreItem_SetProperty(item, "PR_BNP_StartDate", ConvertVCALTimetoFILETIME(start_text, offset).value_or(due));
  StoreItem_SetProperty(item, "PR_BNP_DueDate", due);

  const bool all_day = atoBOOL(getVCALString(todo, "X-MICROSOFT-CDO-ALLDAYEVENT")) != 0;
  // The rule gets the DTSTART text, not the date that stood in for it, so a missing start gives
  // the series no pattern start.
  SetRecurrenceProperties(item, getVCALString(todo, "RRULE"), {start_text, offset, all_day});
}

}  // namespace

void SetStoreItemPropsFromVCALENDAR(IndexItem& item, std::string_view text, CalendarLoadMode mode) {
  if (const auto event = FindMasterComponent(text, "VEVENT")) {
    // The zone comes from the mailbox that holds the item; if it cannot be had, an empty zone is
    // used.
    const auto owner_zone = VCAL_GetMailboxTimeZone(item.Location().Postoffice, item.Location().Mailbox);
    VCalendar_SetStoreItemEventProps(item, CalendarEvent(text, *event, owner_zone.value_or(TQ_VCAL_TZ{})));
  }
  StoreCalendarText(item, text, mode);
}

void SetStoreTaskPropsFromVCALENDAR(IndexItem& item, std::string_view text, CalendarLoadMode mode) {
  if (const auto todo = FindMasterComponent(text, "VTODO")) {
    // Offset and version are read from the whole text, because both stand outside the VTODO block.
    SetStoreItemPropsFromVToDo(item, *todo, VCalendar_GetStandardOffset(text), getVCALString(text, "VERSION"));
  }
  StoreCalendarText(item, text, mode);
}

void SetStoreItemPropsFromVToDo(IndexItem& item, std::string_view todo, std::string_view offset,
                                std::string_view version) {
  const VCALPropertyFinder properties(todo);
  SetUID(item, properties);
  StoreItem_SetProperty(item, "PR_SENT_REPRESENTING_NAME", getVCALString(properties, "ORGANIZER"));
  SetTaskProgress(item, properties, version, offset);
  SetTaskScales(item, properties, version);
  SetTaskDates(item, properties, offset);
  // Unlike for an event, a missing line leaves the stored text untouched.
  for (const auto& [line, property] : kTextProperties) {
    if (const auto text = GetVCALItem(properties, line)) {
      StoreItem_SetProperty(item, property, QPEncodeBufferToString(text->Value));
    }
  }
}

}  // namespace ombrelin
