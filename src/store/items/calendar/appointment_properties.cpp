/*
 * Writes a calendar item as iCalendar text. The properties are first gathered into a plain
 * AppointmentProperties, which serializeEventProperties turns into a VEVENT and
 * GenerateVEVENTFromStoreItemProps wraps in a calendar. Lines inside the event begin with their CR
 * LF instead of ending with it, so that an empty value can drop out with its whole line and events
 * can be strung together.
 */
#include "store/items/calendar/appointment_properties.h"

#include <vector>

#include "formats/vdata/content_lines.h"
#include "foundation/dates.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "store/items/calendar/item_recurrence.h"
#include "store/items/item_values.h"

namespace ombrelin {
namespace {

constexpr std::string_view kMailTo = "MAILTO:";

// An all-day event gets a bare date; other times are in UTC, which the Z marks. An absent time
// gives an empty string, and so no line later.
std::string GetEventTime(const IndexItem& item, std::string_view name, bool all_day) {
  const auto time = StoreItem_GetTime(item, name);
  if (!time) return {};
  return all_day ? FileTimeToGMTVCALDate(*time) : FileTimeToGMTVCALTime(*time) + "Z";
}

std::string GetAlarmBlock(const IndexItem& item) {
  // A reminder needs both the flag and a lead time other than zero: 15 minutes give
  // "TRIGGER:-PT15M", while 0 gives no alarm even with the flag set.
  const int32_t minutes = StoreItem_GetInteger(item, "PR_BNP_ReminderMinutesBeforeStart").value_or(0);
  if (minutes == 0 || StoreItem_GetInteger(item, "PR_BNP_ReminderSet").value_or(0) == 0) return {};
  return Printf("BEGIN:VALARM\r\nTRIGGER:-PT%dM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nEND:VALARM", minutes);
}

/// A line after its CR LF; nothing for an empty value.
std::string Line(std::string_view start, std::string_view value) {
  // Stripping the breaks keeps a value from starting a content line of its own. Text whose breaks
  // matter must therefore be escaped before it comes here.
  return value.empty() ? std::string() : Concat("\r\n", start, StripLineBreaks(value));
}

/// The same for a comma-separated list of times.
std::string TimeLine(std::string_view name, std::string_view times, bool as_dates) {
  if (!as_dates) return Line(Concat(name, ":"), times);
  // An all-day event may still carry exceptions with a time of day, and VALUE=DATE allows dates
  // alone, so each entry is cut: "20240105T090000Z,20240112T090000Z" becomes "20240105,20240112".
  std::vector<std::string_view> dates = SplitDelimitedString(times, ',');
  for (std::string_view& date : dates) date = GetDatePart(date);
  return Line(Concat(name, ";VALUE=DATE:"), stringVectorJoin(dates, ","));
}

}  // namespace

std::optional<AppointmentProperties> GetAppointmentPropertiesFromStoreItemProps(const IndexItem& item) {
  if (!item.HasItemSelected()) return std::nullopt;
  const auto text = [&](std::string_view name) { return StoreItem_GetText(item, name).value_or(""); };
  // Comparing the optional itself makes a missing property count as not all-day.
  const bool all_day = StoreItem_GetInteger(item, "PR_BNP_AllDayEvent") == 1;
  const auto modified = StoreItem_GetModifiedTime(item);
  return AppointmentProperties{
      .Organizer = text("PR_SENT_REPRESENTING_EMAIL_ADDRESS"),
      .Subject = text("PR_SUBJECT"),
      .Start = GetEventTime(item, "PR_START_DATE", all_day),
      .End = GetEventTime(item, "PR_END_DATE", all_day),
      .Location = text("PR_LOCATION"),
      .Body = text("PR_BODY"),
      .AlarmBlock = GetAlarmBlock(item),
      .Sensitivity = StoreItem_GetInteger(item, "PR_SENSITIVITY").value_or(0),
      .AllDay = all_day,
      .Rule = std::string(TrimRight(GenerateRRULEFromStoreItemProps(item).value_or(""))),
      .LastModified = modified ? FileTimeToGMTVCALTime(*modified) : "",
      .UID = text("PR_BNP_AppointmentUID"),
      .ExceptionDates = text("PR_BNP_ExDate"),
  };
}

std::string serializeEventProperties(const AppointmentProperties& event) {
  // The ORGANIZER line brings its own prefix, so all leading ones go, in either case:
  // "mailto:MAILTO:x" leaves "x".
  std::string_view organizer = event.Organizer;
  while (StartsWithNoCase(organizer, kMailTo)) organizer.remove_prefix(kMailTo.size());

  std::string text = "\r\nBEGIN:VEVENT";
  text += TimeLine("DTSTART", event.Start, event.AllDay);
  text += TimeLine("DTEND", event.End, event.AllDay);
  text += TimeLine("EXDATE", event.ExceptionDates, event.AllDay);
  text += TimeLine("RECURRENCE-ID", event.RecurrenceId, event.RecurrenceIdIsDate);
  text += Line("UID:", EscapeCalendarText(event.UID));
  text += Line("LOCATION:", EscapeCalendarText(event.Location));
  if (event.Sensitivity != 0) text += Line("CLASS:", ConvertSensitivityLongToString(event.Sensitivity));
  text += Line("DESCRIPTION:", EscapeCalendarText(event.Body));
  text += Line("SUMMARY:", EscapeCalendarText(event.Subject));
  text += Line("ORGANIZER:MAILTO:", organizer);
  // Added without Line, which would strip the breaks between the lines of the block.
  if (!event.AlarmBlock.empty()) text += Concat("\r\n", event.AlarmBlock);
  // The rule has to bring its own property name, as none is put before it.
  text += Line("", event.Rule);
  if (event.AllDay) text += "\r\nX-MICROSOFT-CDO-ALLDAYEVENT:TRUE";
  text += Line("LAST-MODIFIED:", event.LastModified);
  return text + "\r\nEND:VEVENT";
}

// Line feeds come last: the backslashes that escape them would otherwise be doubled. "a,b;c\d"
// becomes "a\,b\;c\\d".
std::string EscapeCalendarText(std::string_view text) {
  return Prop_EscapeLineFeeds(ReplaceMultipleStrings(text, {{"\\", "\\\\"}, {",", "\\,"}, {";", "\\;"}}));
}

// Commas and semicolons stay bare in this form: "a,b\c" becomes "a,b\\c".
std::string EscapeVersion1CalendarText(std::string_view text) {
  return Prop_EscapeLineFeeds(StringReplaceAll(text, "\\", "\\\\"));
}

std::optional<std::string> GenerateVEVENTFromStoreItemProps(const IndexItem& item) {
  const auto event = GetAppointmentPropertiesFromStoreItemProps(item);
  if (!event) return std::nullopt;
  return Concat(kGeneratedCalendarHeader, serializeEventProperties(*event), "\r\nEND:VCALENDAR\r\n");
}

}  // namespace ombrelin
