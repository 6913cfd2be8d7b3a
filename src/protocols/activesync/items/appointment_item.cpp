// From an appointment of the store to the "Calendar:" elements of a device. The store keeps true UTC, except that an
// all-day item holds its wall-clock midnight as if it were UTC; recurrence masks and days are those of the UTC start.
#include "protocols/activesync/items/appointment_item.h"

#include <algorithm>
#include <set>

#include "formats/vdata/calendar_context.h"
#include "formats/vdata/property_finder.h"
#include "foundation/base64.h"
#include "foundation/dates.h"
#include "foundation/encoded_words.h"
#include "foundation/errors.h"
#include "foundation/strings.h"
#include "foundation/weekdays.h"
#include "protocols/activesync/items/activesync_time_zone.h"
#include "protocols/activesync/items/appointment_text.h"
#include "protocols/activesync/items/plain_body.h"
#include "protocols/activesync/items/property_writers.h"
#include "protocols/activesync/protocol_versions.h"
#include "protocols/activesync/request.h"
#include "store/items/item_values.h"
#include "store/items/mailbox_time_zone.h"

namespace ombrelin {
namespace {

constexpr int kMeetingStatusTag = 0x18;
constexpr int kLongestInterval = 999;

// Values as the device gets them.

bool WriteTime(AS_Writer& xml, std::string_view tag, std::optional<FileTime> time) {
  // Without a time nothing is written and the result is false, by which WriteExceptions knows to
  // leave an exception out.
  return time && AS_WriteProp(xml, tag, PropCode::CompactTime, *time);
}

void WriteNumber(AS_Writer& xml, std::string_view tag, int32_t number) {
  AS_WriteProp(xml, tag, PropCode::Integer, number);
}

// Takes the prefix off only at the start, in upper or lower case; other text comes back unchanged.
std::string WithoutMailTo(std::string_view address) {
  constexpr std::string_view kMailTo = "mailto:";
  return std::string(StartsWithNoCase(address, kMailTo) ? address.substr(kMailTo.size()) : address);
}

// Attendees and the organizer, from the calendar's lines.

struct Participant {
  std::string Address{};
  std::string Name{};
};

/// The address after "MAILTO:", or the whole value; nothing when it is no address.
std::optional<Participant> ReadParticipant(const VContentLine& line) {
  // Unfolded first, because a line fold may fall inside "MAILTO:" or the address and would break
  // both the search and the check.
  const std::string value = UnFoldValue(line.Value);
  const size_t mail_to = stristr(value, "MAILTO:");
  std::string address = mail_to == npos ? value : value.substr(mail_to + std::string_view("MAILTO:").size());
  if (!ValidEmail(address)) return std::nullopt;
  // The name is a parameter, which stands before the value, so it is read from the whole line.
  return Participant{.Address = std::move(address), .Name = GetAttendeeParam(UnFoldValue(line.Text), "CN")};
}

// The protocol's codes: 2 tentative, 3 accepted, 4 declined, 5 not responded. NEEDS-ACTION and
// unknown words end up as 5.
int AttendeeStatus(std::string_view status) {
  if (EqualsNoCase(status, "TENTATIVE")) return 2;
  if (EqualsNoCase(status, "ACCEPTED")) return 3;
  if (EqualsNoCase(status, "DECLINED")) return 4;
  return 5;
}

// 1 is required, 2 optional, 3 a resource. A missing ROLE arrives as empty text and gives 1, in
// line with iCalendar's default of a required participant.
int AttendeeType(std::string_view role) {
  if (EqualsNoCase(role, "OPT-PARTICIPANT")) return 2;
  if (EqualsNoCase(role, "NON-PARTICIPANT")) return 3;
  return 1;
}

/// A device shows attendees by name, so a name that is taken gets the address, and then a counter.
std::string UniqueName(std::set<std::string>& used, const Participant& attendee) {
  // The insertion both tests the name and reserves it, so the set has to be shared by all
  // attendees of one event.
  if (used.insert(attendee.Name).second) return attendee.Name;
  const std::string with_address = Concat(attendee.Name, " (", attendee.Address, ")");
  std::string name = with_address;
  // Three attendees with the same name and address come out as "Name", "Name (address)" and "Name
  // (address) [2]".
  for (int counter = 2; !used.insert(name).second; ++counter)
    name = Concat(with_address, " [", std::to_string(counter), "]");
  return name;
}

void WriteAttendees(AS_Writer& xml, const VCALPropertyFinder& calendar) {
  std::set<std::string> used;
  for (const VContentLine* line : calendar.FindVCALProperties("ATTENDEE")) {
    const auto attendee = ReadParticipant(*line);
    // A line without a usable address is skipped before the element is opened, so no empty
    // attendee is left behind.
    if (!attendee) continue;
    const std::string text = UnFoldValue(line->Text);
    const auto nest = xml.Nest("Calendar:Attendee");
    AS_WriteProp(xml, "Calendar:Attendee_Email", attendee->Address);
    // An empty name is not made unique; otherwise a second nameless attendee would be called "
    // (address)".
    if (!attendee->Name.empty()) AS_WriteProp(xml, "Calendar:Attendee_Name", UniqueName(used, *attendee));
    // Without a PARTSTAT the element is omitted rather than sent as 5.
    if (const std::string status = GetAttendeeParam(text, "PARTSTAT"); !status.empty()) {
      xml.Element("Calendar:Attendee_Status", AttendeeStatus(status));
    }
    xml.Element("Calendar:Attendee_Type", AttendeeType(GetAttendeeParam(text, "ROLE")));
  }
}

void WriteOrganizer(AS_Writer& xml, const IndexItem& item, const VCALPropertyFinder& calendar) {
  const auto name = StoreItem_GetText(item, "PR_SENT_REPRESENTING_NAME");
  const auto address = StoreItem_GetText(item, "PR_SENT_REPRESENTING_EMAIL_ADDRESS");
  if (name) AS_WriteProp(xml, "Calendar:Organizer_Name", PropCode::Text, WithoutMailTo(*name));
  if (address) AS_WriteProp(xml, "Calendar:Organizer_Email", PropCode::Text, WithoutMailTo(*address));
  // One stored property is enough to ignore the ORGANIZER line, so a name and an address from
  // different sources are never paired.
  if (name || address) return;

  const VContentLine* line = calendar.FindVCALProperty("ORGANIZER");
  const auto organizer = line ? ReadParticipant(*line) : std::nullopt;
  if (!organizer) return;
  AS_WriteProp(xml, "Calendar:Organizer_Email", organizer->Address);
  AS_WriteProp(xml, "Calendar:Organizer_Name", organizer->Name);
}

// Times. The stored start and end, and the zone in which the calendar's own texts are meant.

struct AppointmentTimes {
  std::optional<FileTime> Start{};
  std::optional<FileTime> End{};
  // Taken before an all-day start is moved, and not updated afterwards; the recurrence arithmetic
  // counts on the stored value.
  int StartMinute = 0;  ///< of the stored start's day
  int Year = 2001;      ///< of the stored start
  bool AllDay = false;

  TQ_VCAL_TZ Zone{};  ///< the calendar's, or the mailbox's
  bool CalendarHasZone = false;
  // Also tells the exception code whether a zone is known, from the calendar or from the mailbox.
  std::string TimeZone{};  ///< the value written for the device; empty when none
  int Offset = 0;          ///< in force at the start
  // Minutes east of UTC outside daylight saving; DeviceDayMask compares it with Offset.
  int StandardOffset = 0;

  int OffsetAt(FileTime time, TimeBasis basis) const { return VCalendar_GetApplicableOffset(Zone, time, basis); }

  /// A wall time of the zone in UTC.
  FileTime ToUtc(FileTime local) const { return FileTime_ApplyBias(local, -OffsetAt(local, TimeBasis::WallClock)); }

  /// An all-day item's wall-clock midnight as the instant it is in the zone.
  void MoveAllDayToUtc() {
    // Start and end each use their own offset, so a day on which the clocks change keeps midnight
    // at both ends. With 60 before and 120 after the change, the start moves back one hour and the
    // end two. Must run once only, as a second call would shift the times again.
    if (Start) Start = FileTime_ApplyBias(*Start, -OffsetAt(*Start, TimeBasis::Utc));
    if (End) End = FileTime_ApplyBias(*End, -OffsetAt(*End, TimeBasis::Utc));
  }
};

AppointmentTimes ReadStoredTimes(const IndexItem& item) {
  AppointmentTimes times{.Start = StoreItem_GetTime(item, "PR_START_DATE"),
                         .End = StoreItem_GetTime(item, "PR_END_DATE"),
                         .AllDay = StoreItem_GetInteger(item, "PR_BNP_AllDayEvent").value_or(0) != 0};
  if (times.Start) {
    const SystemTime start = ToSystemTime(*times.Start);
    // A start at 22:30 gives 1350. Without a start the minute stays 0 and the year 2001.
    times.StartMinute = start.Hour * 60 + start.Minute;
    times.Year = start.Year;
  }
  return times;
}

/// Finds the zone: the calendar's own, or for one client the mailbox's, for an all-day item that has none.
void ReadZone(AppointmentTimes& times, TQ_VCAL_TYPE& calendar, const AS_HTTPRequest& request) {
  // The call also parses the zone into calendar.TZ, which is why that can be copied in the next
  // step.
  if (const auto zone = GetAppointmentTimezoneString(calendar, times.Start)) {
    times.Zone = calendar.TZ;
    times.CalendarHasZone = true;
    times.TimeZone = zone->Value;
    times.Offset = zone->Offset;
    if (times.Start) times.StandardOffset = VCalendar_ConvertOffsetStringToLong(times.Zone.Standard.OffsetTo);
    // Last, because the offset above belongs to the start as stored.
    if (times.AllDay) times.MoveAllDayToUtc();
    return;
  }
  // For other devices, and for timed items, the zone stays empty and the offsets 0, so times and
  // recurrence days go out as stored.
  if (request.Line.DeviceType != "WindowsOutlook15" || !times.AllDay) return;
  const auto mailbox_zone = VCAL_GetMailboxTimeZone(request.Identity.Postoffice, request.Identity.Mailbox);
  if (!mailbox_zone) return;
  times.Zone = *mailbox_zone;
  times.TimeZone = ToBase64(AS_Convert_TQ_VCAL_TZ(times.Zone).ToBytes());
  // Has to be read before MoveAllDayToUtc changes the start.
  if (times.Start) times.Offset = times.OffsetAt(*times.Start, TimeBasis::Utc);
  times.StandardOffset = VCalendar_ConvertOffsetStringToLong(times.Zone.Standard.OffsetTo);
  times.MoveAllDayToUtc();
}

// A bare date such as 20240610 has 8 characters; a date-time has at least 15.
bool IsDate(std::string_view text) { return text.size() == 8; }

/// The occurrence that an exception replaces, in UTC.
std::optional<FileTime> OccurrenceTime(const AppointmentProperties& exception, const AppointmentTimes& times) {
  // An exception without a RECURRENCE-ID is taken to replace the occurrence at its own start.
  const std::string_view text = exception.RecurrenceId.empty() ? exception.Start : exception.RecurrenceId;
  const auto time = text.empty() ? std::nullopt : ConvertVCALTimetoFILETIME(text);
  if (!time) return std::nullopt;
  // A date means midnight in the zone: at offset 120, 20240610 becomes 22:00 UTC on 9 June. With
  // no zone known it stays midnight UTC, as the all-day item itself does.
  if (IsDate(text)) return times.TimeZone.empty() ? *time : times.ToUtc(*time);
  return Contains(text, "Z") ? *time : times.ToUtc(*time);
}

/// An exception's start or end in UTC.
std::optional<FileTime> ExceptionTime(std::string_view text, const AppointmentTimes& times) {
  const auto time = ConvertVCALTimetoFILETIME(text);
  if (!time) return std::nullopt;
  // 20240610T090000Z is kept as 09:00 UTC, while 20240610T090000 at offset 120 becomes 07:00 UTC.
  // Dates follow the same rule as in OccurrenceTime.
  if (IsDate(text) || text.ends_with('Z')) return IsDate(text) && !times.TimeZone.empty() ? times.ToUtc(*time) : *time;
  return times.CalendarHasZone || !times.TimeZone.empty() ? times.ToUtc(*time) : *time;
}

/// Writes the exceptions: the deleted occurrences first. One whose time cannot be written is left out.
void WriteExceptions(AS_Writer& xml, const std::vector<AppointmentProperties>& exceptions,
                     const AppointmentTimes& times, std::optional<FileTime> stamp) {
  for (const bool deleted : {true, false}) {
    for (const AppointmentProperties& exception : exceptions) {
      if (exception.Deleted != deleted) continue;
      // Built apart from the output, so that an exception given up halfway leaves no trace there.
      AS_Writer element;
      if (!WriteTime(element, "Calendar:Exception_StartTime", OccurrenceTime(exception, times))) continue;
      if (deleted) {
        element.Element("Calendar:Exception_Deleted", 1);
      } else {
        AS_WriteProp(element, "Calendar:Subject", PropCode::Text, exception.Subject);
        AS_WriteProp(element, "Calendar:Location", PropCode::Text, exception.Location);
        if (!exception.Body.empty()) AS_WritePlainBody(element, "Calendar", exception.Body);
        WriteTime(element, "Calendar:StartTime", ExceptionTime(exception.Start, times));
        WriteTime(element, "Calendar:EndTime", ExceptionTime(exception.End, times));
        // The stamp is the whole item's modification time, the same for each changed occurrence.
        WriteTime(element, "Calendar:DTStamp", stamp);
        // A RECURRENCE-ID has the same value type as the series' start, so a date there means an
        // all-day series. The flag is sent only when the exception differs from its series in
        // this.
        if (exception.AllDay != exception.RecurrenceIdIsDate) {
          element.Element("Calendar:AllDayEvent", exception.AllDay ? 1 : 0);
        }
      }
      const auto nest = xml.Nest("Calendar:Exception");
      xml.Append(element);
    }
  }
}

/// The day mask of the stored start's UTC day as the device's: moved by the offset at the start, and by the
/// difference to the standard offset where that alone crosses midnight.
int DeviceDayMask(int mask, const AppointmentTimes& times) {
  // The start's wall-clock minute, which may be below 0 or above 1439. From it, x is the UTC
  // minute that this wall time would have at the standard offset, and y is the stored start minute
  // again. For 23:30 UTC with offset 120 and standard offset 60, local is 1530, x is 1470 and y is
  // 1410, so only x is past midnight and the mask is rotated left. Outside daylight saving x
  // equals y and this step is skipped.
  const int local = times.StartMinute + times.Offset;
  const int x = local - times.StandardOffset;
  const int y = local - times.Offset;
  if (x != y) {
    if (x < 0 && y >= 0) mask = RotateDOWMaskRight(mask);
    if (y < 0 && x >= 0) mask = RotateDOWMaskLeft(mask);
    if (x >= kMinutesPerDay && y < kMinutesPerDay) mask = RotateDOWMaskLeft(mask);
    if (y >= kMinutesPerDay && x < kMinutesPerDay) mask = RotateDOWMaskRight(mask);
  }
  return AdjustDOWMask(mask, times.StartMinute, times.Offset);
}

void WriteRecurrence(AS_Writer& xml, const IndexItem& item, const AppointmentTimes& times) {
  const auto number = [&](std::string_view name) { return StoreItem_GetInteger(item, name); };
  const auto type = static_cast<RecurrenceType>(number("PR_BNP_RecurrenceType").value_or(0));
  const bool nth = type == RecurrenceType::MonthlyNth || type == RecurrenceType::YearlyNth;
  const bool yearly = type == RecurrenceType::Yearly || type == RecurrenceType::YearlyNth;

  xml.Element("Calendar:Recurrence_Type", static_cast<int>(type));
  if (nth) AS_WriteProp(xml, item, "PR_BNP_RecurrenceInstance", "Calendar:Recurrence_WeekOfMonth", PropCode::Integer);
  if (const auto interval = number("PR_BNP_RecurrenceInterval")) {
    // A stored 0 is sent as 1 and 1500 as 999; with no stored interval the element is omitted.
    xml.Element("Calendar:Recurrence_Interval", std::clamp(*interval, 1, kLongestInterval));
  }

  // An all-day series is kept on the wall clock.
  const bool moved = !times.AllDay;
  const bool has_day = item.HasProperty("RECURRENCEDAYOFMONTH");
  const int day = item.GetPropertyAsInteger("RECURRENCEDAYOFMONTH");
  if (has_day && (type == RecurrenceType::Monthly || type == RecurrenceType::Yearly)) {
    // A start at 22:30 UTC on the 14th is 00:30 on the 15th at offset 120, so the day sent must
    // follow the device's clock.
    WriteNumber(xml, "Calendar:Recurrence_DayOfMonth",
                moved ? AdjustRecurrenceDayOfMonth(day, times.StartMinute, times.Offset) : day);
  }
  // The month changes only when the day crosses its edge, as 31 December 23:30 UTC does at offset
  // 60. That is why the day and year are passed too, with -1 when no day is stored.
  if (yearly && item.HasProperty("RECURRENCEMONTHOFYEAR")) {
    const int month = item.GetPropertyAsInteger("RECURRENCEMONTHOFYEAR");
    WriteNumber(
        xml, "Calendar:Recurrence_MonthOfYear",
        moved ? AdjustRecurrenceMonthOfYear(month, has_day ? day : -1, times.Year, times.StartMinute, times.Offset)
              : month);
  }
  // Daily is included because a daily series may be limited to certain days: mask 62 is Monday to
  // Friday.
  const bool by_weekday = type == RecurrenceType::Daily || type == RecurrenceType::Weekly || nth;
  if (by_weekday && item.HasProperty("RECURRENCEDAYOFWEEKMASK")) {
    const int stored = item.GetPropertyAsInteger("RECURRENCEDAYOFWEEKMASK");
    const int mask = moved ? DeviceDayMask(stored, times) : stored;
    // An empty mask would name no day at all, so the element is left out.
    if (mask != 0) WriteNumber(xml, "Calendar:Recurrence_DayOfWeek", mask);
  }

  // Only a stored 0 leads to an end. A missing property does not equal 0, so such a series is sent
  // as endless.
  if (number("PR_BNP_NoEndDate") == 0) {
    // A count takes precedence over the end date, and just one of the two is written.
    if (const int count = number("PR_BNP_Occurrences").value_or(0); count > 0) {
      xml.Element("Calendar:Recurrence_Occurrences", count);
    } else {
      AS_WriteProp(xml, item, "PR_BNP_PatternEndDate", "Calendar:Recurrence_Until", PropCode::CompactTime);
    }
  }
}

/// What the calendar text gives beyond the item's properties.
struct CalendarParts {
  // Exceptions and attendees are collected here because their places in the answer come later than
  // the zone's, though all are read from the same text.
  AS_Writer Exceptions{};
  AS_Writer Attendees{};
  std::optional<std::string> Body{};
  // Set by a METHOD:REQUEST line; used only when the item has no stored meeting status.
  bool Meeting = false;
};

/// Reads the zone into `times`, and writes it.
CalendarParts ReadCalendar(AS_Writer& xml, std::string_view text, AppointmentTimes& times,
                           const AS_HTTPRequest& request, std::optional<FileTime> stamp) {
  CalendarParts parts;
  TQ_VCAL_TYPE context{.Text = std::string(text)};
  // Must precede the exceptions, whose times are converted with this zone. For an all-day item it
  // also moves the start and end that the caller writes afterwards.
  ReadZone(times, context, request);
  RecurringAppointmentData series = ExtractRecurringAppointmentDataAndDeletions(text, times.AllDay);
  // Deleted dates join the changed occurrences as entries with nothing but an id, so
  // WriteExceptions handles both. An empty piece has no time and is dropped there.
  for (const std::string_view date : SplitDelimitedString(series.DeletedDates, ',')) {
    series.Exceptions.push_back({.RecurrenceId = std::string(date), .Deleted = true, .AllDay = times.AllDay});
  }
  AS_WriteProp(xml, "Calendar:TimeZone", times.TimeZone);
  WriteExceptions(parts.Exceptions, series.Exceptions, times, stamp);

  const VCALPropertyFinder calendar(text);
  if (const auto description = GetVCALItem(calendar, "DESCRIPTION")) parts.Body = description->Value;
  parts.Meeting = Contains(text, "\r\nMETHOD:REQUEST\r\n");
  WriteAttendees(parts.Attendees, calendar);
  return parts;
}

AS_ItemData WriteAppointment(const IndexItem& item, const ItemFetch& fetch) {
  const AS_HTTPRequest& request = fetch.Request;
  AppointmentTimes times = ReadStoredTimes(item);
  const std::optional<FileTime> stamp = StoreItem_GetModifiedTime(item);
  const std::optional<std::string> text = StoreItem_GetText(item, "PR_BNP_vCalendar");

  AS_ItemData data;
  AS_Writer& xml = data.Xml;
  // Has to run before the start and end are written, since it may change them. An item without
  // calendar text gets no zone, attendees, body or exceptions.
  const CalendarParts parts = text ? ReadCalendar(xml, *text, times, request, stamp) : CalendarParts{};

  WriteTime(xml, "Calendar:DTStamp", stamp);
  WriteTime(xml, "Calendar:StartTime", times.Start);
  WriteTime(xml, "Calendar:EndTime", times.End);
  AS_WriteProp(xml, item, "PR_SUBJECT", "Calendar:Subject", PropCode::Text);
  AS_WriteProp(xml, item, "PR_LOCATION", "Calendar:Location", PropCode::Text);
  // An event stored without a UID is known by its item id, as CalDAV gives it.
  if (!AS_WriteProp(xml, item, "PR_BNP_AppointmentUID", "Calendar:UID", PropCode::Text)) {
    AS_WriteProp(xml, "Calendar:UID", item.Id());
  }
  // The temporary text lives until the end of this statement, so the finder must not be kept
  // beyond the call.
  WriteOrganizer(xml, item, VCALPropertyFinder(text.value_or("")));
  if (!parts.Attendees.IsEmpty()) {
    const auto nest = xml.Nest("Calendar:Attendees");
    xml.Append(parts.Attendees);
  }
  if (parts.Body) {
    // A description that is empty once its markup is removed gets no body element.
    const std::string plain = RemoveQPMarkup(*parts.Body);
    if (!plain.empty()) AS_WritePlainBody(xml, "Calendar", plain);
  }

  AS_WriteProp(xml, item, "PR_SENSITIVITY", "Calendar:Sensitivity", PropCode::Level);
  AS_WriteProp(xml, item, "PR_BNP_BusyStatus", "Calendar:BusyStatus", PropCode::LevelAlike);
  xml.Element("Calendar:AllDayEvent", times.AllDay ? 1 : 0);
  // As the device that made the item set it, so that its organizer and cancelled bits travel.
  if (NamespaceIsSupported(request, AS_CodePage::Calendar, kMeetingStatusTag)) {
    const std::optional<int32_t> sent = StoreItem_GetInteger(item, "PR_BNP_MeetingStatus");
    // A stored status is passed on even when it is 0. Without one, 3 marks a meeting received and
    // 0 a plain appointment.
    xml.Element("Calendar:MeetingStatus", sent ? *sent : parts.Meeting ? 3 : 0);
  }
  // 1 stands for plain text, the form in which the body is written above.
  xml.Element("AirSyncBase:NativeBodyType", 1);
  // Minutes may remain stored after a reminder is switched off, so the flag decides.
  if (StoreItem_GetInteger(item, "PR_BNP_ReminderSet").value_or(0) != 0) {
    AS_WriteProp(xml, item, "PR_BNP_ReminderMinutesBeforeStart", "Calendar:Reminder", PropCode::Integer);
  }

  if (StoreItem_GetInteger(item, "PR_BNP_IsRecurring").value_or(0) != 0) {
    {
      // The inner block closes this element before the exceptions open theirs; the two are
      // siblings.
      const auto nest = xml.Nest("Calendar:Recurrence");
      WriteRecurrence(xml, item, times);
    }
    // Reached only for a recurring item: exceptions found in the text of a single appointment are
    // not sent.
    if (!parts.Exceptions.IsEmpty()) {
      const auto nest = xml.Nest("Calendar:Exceptions");
      xml.Append(parts.Exceptions);
    }
  }
  return data;
}

}  // namespace

std::optional<AS_ItemData> AS_GetAppointmentAsString(const STOREINDEXTYPE& index, std::string_view id,
                                                     const ItemFetch& fetch) {
  return Reported([&]() -> std::optional<AS_ItemData> {
    const std::optional<IndexItem> item = index.SortedIndex.SelectNodeByMessageID(id);
    // An id that the index does not hold gives nothing rather than an empty item.
    if (!item) return std::nullopt;
    return WriteAppointment(*item, fetch);
  });
}

}  // namespace ombrelin
