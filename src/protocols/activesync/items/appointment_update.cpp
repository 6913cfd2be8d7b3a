// From a device's "Calendar:" elements to an appointment's properties and calendar text.
#include <algorithm>

#include "formats/vdata/property_finder.h"
#include "foundation/dates.h"
#include "foundation/encoded_words.h"
#include "foundation/errors.h"
#include "foundation/strings.h"
#include "foundation/weekdays.h"
#include "protocols/activesync/items/activesync_time_zone.h"
#include "protocols/activesync/items/appointment_item.h"
#include "protocols/activesync/items/appointment_text.h"
#include "protocols/activesync/items/plain_body.h"
#include "protocols/activesync/items/property_writers.h"
#include "store/index/item_properties.h"
#include "store/items/item_values.h"
#include "store/items/mailbox_time_zone.h"

namespace ombrelin {
namespace {

constexpr std::string_view kEventStart = "BEGIN:VEVENT\r\n";

// ClearInFullMode is a permission, not a decision: the property is cleared when the writer also
// says that this mode clears the element.
enum class WhenAbsent { Keep, ClearInFullMode };

// An element may feed more than one row: Reminder gives both the flag that a reminder is set and
// its minutes.
struct ElementProperty {
  std::string_view Property;
  std::string_view Element;
  PropCode Code;
  WhenAbsent Absent = WhenAbsent::Keep;
};

// A Change of the whole item that leaves out one of those to be cleared has removed it. The organizer, the busy status
// and the meeting status stay, as a device may leave them to the server; so does the body, which is set apart.
constexpr ElementProperty kSimpleProperties[] = {
    {"PR_SUBJECT", "Subject", PropCode::Text, WhenAbsent::ClearInFullMode},
    {"PR_LOCATION", "Location", PropCode::Text, WhenAbsent::ClearInFullMode},
    {"PR_SENT_REPRESENTING_NAME", "Organizer_Name", PropCode::Text},
    {"PR_SENT_REPRESENTING_EMAIL_ADDRESS", "Organizer_Email", PropCode::Text},
    {"PR_BNP_BusyStatus", "BusyStatus", PropCode::LevelAlike},
    {"PR_BNP_ReminderSet", "Reminder", PropCode::Boolean, WhenAbsent::ClearInFullMode},
    {"PR_BNP_ReminderMinutesBeforeStart", "Reminder", PropCode::Integer, WhenAbsent::ClearInFullMode},
    {"PR_SENSITIVITY", "Sensitivity", PropCode::Integer, WhenAbsent::ClearInFullMode},
    {"PR_BNP_AllDayEvent", "AllDayEvent", PropCode::Boolean, WhenAbsent::ClearInFullMode},
    {"PR_BNP_MeetingStatus", "MeetingStatus", PropCode::Integer},
};

/// A device's time as calendar text: "2024-03-18T20:00:00.000Z" becomes "20240318T200000Z".
std::string CompactTime(std::string_view text) {
  // Text without "-" or ":" counts as compact already and passes through, as does text that fails
  // to convert, in both cases without line breaks. The "Z" is put back just where the device wrote
  // one.
  const auto time = text.find_first_of("-:") == npos ? std::nullopt : ConvertVCALTimetoFILETIME(text);
  if (!time) return StripLineBreaks(text);
  return FileTimeToGMTVCALTime(*time) + (text.ends_with('Z') ? "Z" : "");
}

/// The time moved to the wall clock.
FileTime Local(const OffsetDate& date) { return FileTime_ApplyBias(date.Time, date.Offset); }

/// One run of applying a device's elements.
class AppointmentUpdate {
 public:
  // Index, item and writer are held by reference, so they must outlive this object.
  AppointmentUpdate(STOREINDEXTYPE& index, IndexItem& item, XmlNode data, UpdateMode mode, const ItemWriter& writer)
      : index_(index), item_(item), data_(data), mode_(mode), writer_(writer) {}

  // The order matters. The all-day flag and the zone must be known before any time is read, the
  // start before the recurrence is shifted, and the properties and exceptions before
  // BuildCalendar, which composes its text from them.
  void Apply() {
    SetSimpleProperties();
    all_day_ = data_.ChildText("AllDayEvent") == "1";
    ReadZone();
    SetTimes();
    if (const XmlNode exceptions = data_.Child("Exceptions")) ReadExceptions(exceptions);
    SetRecurrence();
    const PlainBodyText body = AS_FindPlainBody(data_);
    SetFromElement("PR_BODY", body.Container, body.Element, PropCode::Text);

    // Read before the last step overwrites the property, as KeepAttendees takes the old ATTENDEE
    // lines from it.
    const std::string stored = StoreItem_GetText(item_, "PR_BNP_vCalendar").value_or("");
    std::string calendar = BuildCalendar();
    if (zoned_ && !all_day_) {
      ApplyVCALTZToVCalendar(calendar, zone_);
    } else if (zoned_) {
      // Dates stay dates; the zone is kept so that their midnight goes back to the device as it came.
      SetVCalendarTimeZoneBlock(calendar, zone_);
    }
    // The attendee list and the text have to agree. An Attendees element without children stores
    // an empty list; a mode that clears the element empties the list and adds no lines to the
    // rebuilt text; otherwise the list is untouched and the master's old lines are copied over.
    if (const XmlNode attendees = data_.Child("Attendees")) {
      Set("PR_ATTENDEES", stringVectorJoin(SetAttendees(calendar, attendees), ";"));
    } else if (writer_.Clears(mode_, "Attendees")) {
      Set("PR_ATTENDEES", std::string());
    } else {
      KeepAttendees(stored, calendar);
    }
    Set("PR_BNP_vCalendar", calendar);
  }

 private:
  void Set(std::string_view property, const PropertyValue& value) {
    StoreIndex_SetItemProperty(index_, item_, {}, property, value);
  }

  void SetFromElement(std::string_view property, XmlNode container, std::string_view element, PropCode code,
                      std::optional<std::string_view> absent = std::nullopt) {
    AS_SetProp(property, element, container, index_, item_, {}, code, absent);
  }

  void SetSimpleProperties() {
    for (const ElementProperty& simple : kSimpleProperties) {
      // The value for an absent element depends on the type: an empty text for text properties,
      // "0" for numbers and flags. Without one, no replacement is handed on.
      const bool cleared = simple.Absent == WhenAbsent::ClearInFullMode && writer_.Clears(mode_, simple.Element);
      SetFromElement(
          simple.Property, data_, simple.Element, simple.Code,
          cleared ? std::optional<std::string_view>(simple.Code == PropCode::Text ? "" : "0") : std::nullopt);
    }
    // In the two modes that keep the UID, the one the device sends is ignored.
    if (mode_ != UpdateMode::KeepUid && mode_ != UpdateMode::FullKeepUid) {
      SetFromElement("PR_BNP_AppointmentUID", data_, "UID", PropCode::Text);
    }
  }

  /// A record of 172 zero bytes stands for the zone that the user's mailbox is set to.
  void ReadZone() {
    // If the element is missing or can't be decoded, zoned_ stays false and the later steps work
    // with the default zone.
    const std::optional<std::string> value = data_.ChildText("TimeZone");
    const auto zone = value ? GetVCALTZFromString(*value, true) : std::nullopt;
    if (!zone) return;
    zone_ = *zone;
    zoned_ = true;
    // All four offsets must be "+0000" and the name empty, so a named zone at zero offset is kept
    // as sent. If the mailbox has no zone either, the zero one stays and zoned_ remains true.
    const bool unset = zone_.Name.empty() && zone_.Standard.OffsetFrom == "+0000" &&
                       zone_.Standard.OffsetTo == "+0000" && zone_.Daylight.OffsetFrom == "+0000" &&
                       zone_.Daylight.OffsetTo == "+0000";
    if (!unset) return;
    if (auto mailbox_zone = VCAL_GetMailboxTimeZone(item_.Location().Postoffice, item_.Location().Mailbox)) {
      zone_ = std::move(*mailbox_zone);
      mailbox_zone_ = true;
    }
  }

  void SetTimes() {
    start_ = GetOffsetDate("StartTime", data_, zone_);
    end_ = GetOffsetDate("EndTime", data_, zone_);
    // The local minute and year feed the recurrence adjustments: a start at 21:30 on the wall
    // clock gives 21 * 60 + 30 = 1290. Without a start both stay 0.
    if (start_) {
      const SystemTime local = ToSystemTime(Local(*start_));
      start_minute_ = local.Hour * 60 + local.Minute;
      start_year_ = local.Year;
    }
    // Midnight of 18 March one hour ahead of UTC arrives as 23:00Z on 17 March. Storing the local
    // value keeps the event on the 18th; timed events keep the time that the device sent.
    if (WallClockTimes()) {
      Set("PR_START_DATE", Local(*start_));
      Set("PR_END_DATE", Local(*end_));
    } else {
      SetFromElement("PR_START_DATE", data_, "StartTime", PropCode::CompactTime);
      SetFromElement("PR_END_DATE", data_, "EndTime", PropCode::CompactTime);
    }
  }

  /// All-day times are kept as wall-clock midnight, which needs the zone.
  bool WallClockTimes() const { return zoned_ && start_ && end_ && all_day_; }

  // Runs just when the device sends an Exceptions element. PR_BNP_ExDate is then rewritten even if
  // no occurrence is deleted, which empties it; without the element it is left alone.
  void ReadExceptions(XmlNode exceptions) {
    std::vector<std::string> deleted;
    for (const XmlNode element : exceptions.Children("Exception")) {
      AppointmentProperties exception;
      const auto original = GetOffsetDate("Exception_StartTime", element, zone_);
      // The identifier must name the occurrence in the form that the series uses: a local date
      // such as 20240318 for an all-day series with a zone, otherwise the compact time.
      if (zoned_ && all_day_ && original) {
        exception.RecurrenceId = FileTimeToGMTVCALDate(Local(*original));
      } else {
        exception.RecurrenceId = CompactTime(element.ChildText("Exception_StartTime").value_or(""));
      }

      // A missing flag counts as "0", so the occurrence is a changed one. Deleted ones are also
      // added to exceptions_, where BuildCalendar passes over them.
      exception.Deleted = ToInt(element.ChildText("Exception_Deleted").value_or("0")) != 0;
      if (exception.Deleted) {
        deleted.push_back(exception.RecurrenceId);
      } else {
        ReadException(element, exception);
      }
      exceptions_.push_back(std::move(exception));
    }
    Set("PR_BNP_ExDate", stringVectorJoin(deleted, ","));
  }

  // Fills in a changed occurrence. A missing subject, location or body becomes empty and is not
  // taken from the master; a missing all-day flag does follow the master.
  void ReadException(XmlNode element, AppointmentProperties& exception) const {
    exception.RecurrenceIdIsDate = all_day_;
    exception.Subject = QPEncodeBufferToString(element.ChildText("Subject").value_or(""));
    exception.Location = QPEncodeBufferToString(element.ChildText("Location").value_or(""));
    const PlainBodyText body = AS_FindPlainBody(element);
    exception.Body = body.Container.ChildText(body.Element).value_or("");
    const auto all_day = element.ChildText("AllDayEvent");
    exception.AllDay = all_day ? *all_day == "1" : all_day_;
    exception.TimeStamp = element.ChildText("DTStamp").value_or("");

    const auto start = GetOffsetDate("StartTime", element, zone_);
    const auto end = GetOffsetDate("EndTime", element, zone_);
    // Same rule as for the master's times: all-day dates come from the wall clock, which takes a
    // zone and both ends. The early return skips the check below, which looks for a time of day.
    if (zoned_ && start && end && exception.AllDay) {
      exception.Start = FileTimeToGMTVCALDate(Local(*start));
      exception.End = FileTimeToGMTVCALDate(Local(*end));
      return;
    }
    exception.Start = CompactTime(element.ChildText("StartTime").value_or(""));
    exception.End = CompactTime(element.ChildText("EndTime").value_or(""));
    // An occurrence of an all-day series that the device moved to a time of day.
    if (!ContainsNoCase(exception.Start, "T000000Z") && start && end && all_day_) exception.AllDay = false;
  }

  void SetRecurrence() {
    const XmlNode recurrence = data_.Child("Recurrence");
    // Written before the early return, so a change without a Recurrence element marks the item as
    // not recurring. The other recurrence properties are not touched in that case.
    Set("PR_BNP_IsRecurring", int32_t{recurrence ? 1 : 0});
    if (!recurrence) return;

    SetFromElement("PR_BNP_RecurrenceType", recurrence, "Recurrence_Type", PropCode::Integer);
    SetFromElement("PR_BNP_RecurrenceInstance", recurrence, "Recurrence_WeekOfMonth", PropCode::Integer);
    SetFromElement("PR_BNP_RecurrenceInterval", recurrence, "Recurrence_Interval", PropCode::Integer, "1");

    // Masks and days are kept for the UTC start; the device's are for its wall clock. An all-day series stays on the
    // wall clock, as its times do.
    const int bias = start_ ? -start_->Offset : 0;
    // Values are shifted unless the zone came from the mailbox or the series is all-day. A series
    // on Mondays at 21:00, five hours behind UTC, starts at 02:00Z on Tuesday, so its stored mask
    // has to name Tuesday.
    const bool moved = !mailbox_zone_ && !all_day_;
    const auto day = recurrence.ChildText("Recurrence_DayOfMonth");
    if (const auto month = recurrence.ChildText("Recurrence_MonthOfYear")) {
      int value = ToInt(*month);
      // The month is worked out from the day as the device sent it, not from the shifted one
      // stored below; an absent day is passed as 0.
      if (moved) value = AdjustRecurrenceMonthOfYear(value, day ? ToInt(*day) : 0, start_year_, start_minute_, bias);
      Set("PR_BNP_RecurrenceMonthOfYear", value);
    }
    if (day) {
      int value = ToInt(*day);
      if (moved) value = AdjustRecurrenceDayOfMonth(value, start_minute_, bias);
      Set("PR_BNP_RecurrenceDayOfMonth", value);
    }
    if (const auto mask = recurrence.ChildText("Recurrence_DayOfWeek")) {
      int value = ToInt(*mask);
      if (moved) value = AdjustDOWMask(value, start_minute_, bias);
      Set("PR_BNP_RecurrenceDayOfWeekMask", value);
    }
    SetFromElement("PR_BNP_Occurrences", recurrence, "Recurrence_Occurrences", PropCode::Integer);

    // The pattern has to start on the same local date as PR_START_DATE, or the first occurrence of
    // an all-day series could fall a day off.
    if (zoned_ && start_ && all_day_) {
      Set("PR_BNP_PatternStartDate", Local(*start_));
    } else {
      SetFromElement("PR_BNP_PatternStartDate", data_, "StartTime", PropCode::CompactTime);
    }
    SetFromElement("PR_BNP_PatternEndDate", recurrence, "Recurrence_Until", PropCode::CompactTime);
    // A series has no end when neither an end date nor a count was sent; either one is enough to
    // bound it.
    const bool no_end = !recurrence.Child("Recurrence_Until") && !recurrence.Child("Recurrence_Occurrences");
    Set("PR_BNP_NoEndDate", int32_t{no_end ? 1 : 0});
  }

  /// The master from the properties, and the exceptions that are not deleted.
  std::string BuildCalendar() const {
    std::string calendar(kGeneratedCalendarHeader);
    // Reads back the properties that the earlier steps stored in the item. If they yield no
    // master, the exceptions are dropped too, and just the header and the closing line remain.
    if (const auto master = GetAppointmentPropertiesFromStoreItemProps(item_)) {
      calendar += serializeEventProperties(*master);
      for (AppointmentProperties exception : exceptions_) {
        if (exception.Deleted) continue;
        // An exception belongs to its series through the shared UID, so it takes the master's. The
        // loop works on copies, and exceptions_ stays unchanged.
        exception.UID = master->UID;
        // For this device type, an occurrence whose start and end both fall on midnight UTC is
        // written as all-day, whatever its own flag says.
        if (writer_.DeviceType == "WindowsMail" && Contains(exception.Start, "T000000Z") &&
            Contains(exception.End, "T000000Z")) {
          exception.AllDay = true;
        }
        calendar += serializeEventProperties(exception);
      }
    }
    return calendar + "\r\nEND:VCALENDAR\r\n";
  }

  /// The rebuilt text has no attendees of its own: a device that sends none leaves the master's as they were.
  static void KeepAttendees(std::string_view stored, std::string& calendar) {
    std::string lines;
    for (const VSectionText& event : FindVSections(stored, "VEVENT")) {
      const VCALPropertyFinder finder(event.Inner);
      // Exceptions are skipped and the loop stops after the first master, so attendees of a single
      // occurrence don't spread to the whole series.
      if (HasVCALProperty(finder, "RECURRENCE-ID")) continue;
      for (const VContentLine* line : finder.FindVCALProperties("ATTENDEE")) {
        lines += event.Inner.substr(line->Begin, line->End - line->Begin);
      }
      break;
    }
    // The lines go into the first event, which is the master because BuildCalendar writes it ahead
    // of the exceptions.
    const size_t event = calendar.find(kEventStart);
    if (!lines.empty() && event != npos) calendar.insert(event + kEventStart.size(), lines);
  }

  STOREINDEXTYPE& index_;
  IndexItem& item_;
  XmlNode data_;
  UpdateMode mode_;
  const ItemWriter& writer_;

  bool all_day_ = false;
  TQ_VCAL_TZ zone_{};
  // True once the device's zone was decoded; zone_ holds just defaults before that. mailbox_zone_
  // is set on top of it when the mailbox's zone has replaced the device's.
  bool zoned_ = false;
  bool mailbox_zone_ = false;
  std::optional<OffsetDate> start_{};
  std::optional<OffsetDate> end_{};
  int start_minute_ = 0;  ///< of the local start
  int start_year_ = 0;
  std::vector<AppointmentProperties> exceptions_{};
};

}  // namespace

std::optional<AS_ItemUpdate> AS_SetAppointmentProperties(STOREINDEXTYPE& index, IndexItem& item, XmlNode data,
                                                         UpdateMode mode, const ItemWriter& writer) {
  return Reported([&]() -> std::optional<AS_ItemUpdate> {
    if (!data) return std::nullopt;
    // All results are written straight into the item and the index, so the returned update carries
    // nothing but the fact that the data was applied.
    AppointmentUpdate(index, item, data, mode, writer).Apply();
    return AS_ItemUpdate{};
  });
}

}  // namespace ombrelin
