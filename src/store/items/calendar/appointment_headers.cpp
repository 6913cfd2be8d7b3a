/*
 * Carries an appointment between its index row and the headers of its message file, led by two
 * tables that pair header names with row properties. Saving and merging go through the written
 * headers alone, while reading accepts those of both tables and also a few ordinary message
 * headers. Getting the dates from a file reuses the reading path on a temporary item, so both
 * sources of dates end in the same lookup.
 */
#include "store/items/calendar/appointment_headers.h"

#include <algorithm>
#include <span>
#include <vector>

#include "formats/mime/header_block.h"
#include "foundation/dates.h"
#include "foundation/strings.h"
#include "platform/file.h"

namespace ombrelin {
namespace {

constexpr size_t kMaxHeadersRead = 300;
// Measured over the whole From field, name included and line end excluded; a longer one is stored
// as "Unknown".
constexpr size_t kMaxFromLine = 511;

// How a value differs between file and row. Text is the same in both; for UnixDate the row holds
// seconds and the file a written date; for IsoDate the row holds an ISO 8601 date. Writing
// converts UnixDate alone, so a header of the IsoDate form would need a conversion there before it
// could join the written ones.
enum class HeaderForm { Text, UnixDate, IsoDate };

// Pairs a header with its row property. MergeOrder stays 0 for the headers that are only read, as
// these are never sorted or written.
struct AppointmentHeader {
  std::string_view Name;
  std::string_view RowName;
  int MergeOrder = 0;  ///< its place among those added to an existing file
  HeaderForm Form = HeaderForm::Text;
};

// In the order of a new file. The two misspellings are part of the format.
constexpr AppointmentHeader kWrittenHeaders[] = {
    {"Subject", "SUBJECT", 1},
    {"X-StartTime", "STARTIME", 2, HeaderForm::UnixDate},
    {"X-FinishTime", "FINISHTIME", 3, HeaderForm::UnixDate},
    {"X-Location", "LOCATION", 4},
    {"X-Attendees", "ATTENDEES", 5},
    {"X-RecurrenceInterval", "RECURRENCEINTERVAL", 16},
    {"X-RecurrenceType", "RECURRENCETYPE", 13},
    {"X-RecurrenceInstance", "RECURRENCEINSTANCE", 15},
    {"X-RecurrenceState", "RECURRENCESTATE", 14},
    {"X-AllDayEvent", "ALLDAYEVENT", 12},
    {"X-BusyStatus", "BUSYSTATUS", 11},
    {"X-Importance", "IMPORTANCE", 10},
    {"X-IsRecurring", "ISRECURRING", 9},
    {"X-Resources", "RESOURCES", 7},
    {"X-Class", "CLASS", 8},
    {"X-OptionalAttendees", "OPTIONALATTENDEES", 6},
    {"X-ReminderSet", "REMINDERSET", 17},
    {"X-NoEndDate", "NOENDDATE", 18},
    {"X-PatternStartDate", "PATTERNSTARTDATE", 19},
    {"X-PatternEndDate", "PATTERNENDDATE", 20},
    {"X-ReminderMinutesBeforeStart", "REMINDERMINUTESBEFORESTART", 21},
    {"X-Occurences", "OCCURRENCES", 22},
    {"X-RecurrenceDayOfMonth", "RECURRENCEDAYOFMONTH", 23},
    {"X-RecurrenceDayOfWeekMask", "RECURRENCEDAYOFWEEKMASK", 24},
    {"X-RecurrenceMonthOfYear", "RECURRENCEMONTHOFYEAR", 25},
    // So that a row rebuilt from the file keeps the name that a DAV client put the item under.
    {"X-DAVName", kClientNameProperty, 26},
    {"X-MeetingStatus", "MEETINGSTATUS", 27},
};

// Written by the server's other services.
constexpr AppointmentHeader kReadOnlyHeaders[] = {
    {"X-TQLabel", "LABEL"},
    {"X-ExDate", "EXDATE"},
    {"X-ExRule", "EXRULE"},
    {"X-TQReminderTime", "REMINDERTIME", 0, HeaderForm::IsoDate},
    {"X-TQRecurrenceRangeStart", "RECURRENCESTART", 0, HeaderForm::IsoDate},
    {"X-TQRecurrenceRangeEnd", "RECURRENCEEND", 0, HeaderForm::IsoDate},
    {"X-TQDueBy", "DUEBY", 0, HeaderForm::IsoDate},
};

// Gives a pointer into the table itself, or null. Calendar_MergeIndexToMAI relies on this, as it
// finds the entry in its list of missing headers by address.
const AppointmentHeader* FindHeader(std::span<const AppointmentHeader> headers, const HeaderField& field) {
  const auto found =
      std::ranges::find_if(headers, [&](const auto& header) { return HasHeaderName(field, header.Name); });
  return found == headers.end() ? nullptr : &*found;
}

/// The header's line; empty when the row lacks its property.
std::string MAIFile_WriteHeaderPropFromIndex(const IndexItem& item, const AppointmentHeader& header) {
  if (!item.HasProperty(header.RowName)) return {};
  std::string value = item.GetPropertyAsString(header.RowName);
  if (header.Form == HeaderForm::UnixDate) value = UnixDateToGMTVBDate(ToInt64(value));
  // A line break inside the value would end the header early and turn the rest into a line of its
  // own. The pair comes first in the list so that it becomes one space: "Room 1\r\nFloor 2" is
  // written as "Room 1 Floor 2".
  return Concat(header.Name, ": ", ReplaceMultipleStrings(value, {{"\r\n", " "}, {"\r", " "}, {"\n", " "}}), "\r\n");
}

// An unreadable date has a different effect in each form: for IsoDate it empties the property, for
// UnixDate it leaves the property as it was.
void InsertHeaderItemIntoIndex(IndexItem& item, const AppointmentHeader& header, std::string_view value) {
  if (header.Form == HeaderForm::Text) {
    item.SetNodeText(header.RowName, value);
  } else if (header.Form == HeaderForm::IsoDate) {
    item.SetNodeText(header.RowName, VBDateToISO8601Date(value).value_or(""));
  } else if (const auto seconds = VBDateToUnixDate(value)) {
    item.SetNodeText(header.RowName, std::to_string(*seconds));
  }
}

/// The headers that an appointment has when it began as a message.
void InsertMessageHeaderIntoIndex(IndexItem& item, const HeaderField& field, std::string_view value,
                                  bool& has_received) {
  // Set by a Date or Received header whose date can be read. The first such header in the file
  // gives RECEIVED, and `has_received` keeps later ones from replacing it; an unreadable one does
  // not use up that chance.
  std::optional<std::string> received;
  if (HasHeaderName(field, "From")) {
    item.SetNodeText("FROM", WithoutLineEnd(field.Text).size() > kMaxFromLine ? "Unknown" : TrimTrailingSpaces(value));
  } else if (HasHeaderName(field, "X-Read") && value.starts_with('1')) {
    item.SetNodeText("READ", "1");
  } else if (HasHeaderName(field, "Date")) {
    received = FormatDate(value);
    item.SetNodeText("DATE", received.value_or(""));
    item.SetNodeText("CREATED", received.value_or(""));
  } else if (HasHeaderName(field, "Received")) {
    received = FormatDate(FindAfterSubString(value, "; ").value_or(""));
  }
  if (received && !std::exchange(has_received, true)) item.SetNodeText("RECEIVED", *received);
}

// The older name counts only when the row lacks the newer property, and the result is empty when
// it lacks both.
std::optional<int64_t> GetUnixDate(const IndexItem& item, std::string_view row_name, std::string_view older_name) {
  const std::string_view name = item.HasProperty(row_name) ? row_name : older_name;
  return item.HasProperty(name) ? std::optional(ToInt64(item.GetPropertyAsString(name))) : std::nullopt;
}

}  // namespace

std::string Calendar_SaveFromIndexToMAI(const IndexItem& item) {
  std::string message;
  for (const AppointmentHeader& header : kWrittenHeaders) message += MAIFile_WriteHeaderPropFromIndex(item, header);
  return message + "\r\n";
}

// Each written header is replaced where it stands, and its entry leaves `missing`. A repeated one
// finds its entry gone and is dropped, as is a header whose property the row lacks. If the file
// has Subject and X-Location, and the row has SUBJECT, CLASS and STARTIME, then Subject is
// rewritten in place, X-Location disappears, and X-StartTime (2) and X-Class (8) follow at the
// end.
std::string Calendar_MergeIndexToMAI(const IndexItem& item, std::string_view message) {
  std::vector<const AppointmentHeader*> missing;
  for (const AppointmentHeader& header : kWrittenHeaders) missing.push_back(&header);

  std::string merged;
  for (const HeaderField& field : SplitHeaderFields(message)) {
    const AppointmentHeader* header = FindHeader(kWrittenHeaders, field);
    if (!header) {
      // The headers that are only read come through here too, so a merge keeps them even if the
      // row holds other values for them.
      merged += Concat(NormaliseLineFeeds(WithoutLineEnd(field.Text)), "\r\n");
    } else if (std::erase(missing, header) != 0) {
      merged += MAIFile_WriteHeaderPropFromIndex(item, *header);
    }
  }
  std::ranges::sort(missing, {}, &AppointmentHeader::MergeOrder);
  for (const AppointmentHeader* header : missing) merged += MAIFile_WriteHeaderPropFromIndex(item, *header);
  return Concat(merged, "\r\n", SplitMessage(message).Body);
}

// Properties whose headers are absent keep their values in the item, and the last of several equal
// table headers wins. The tables are searched before the message headers are tried.
void DOMCreateAppointmentNode(IndexItem& item, std::string_view message) {
  std::vector<HeaderField> fields = SplitHeaderFields(message);
  fields.resize(std::min(fields.size(), kMaxHeadersRead));
  bool has_received = false;
  for (const HeaderField& field : fields) {
    const std::string value = UnfoldHeaderValue(field.Value);
    const AppointmentHeader* header = FindHeader(kWrittenHeaders, field);
    if (!header) header = FindHeader(kReadOnlyHeaders, field);
    if (header) {
      InsertHeaderItemIntoIndex(item, *header, value);
    } else {
      InsertMessageHeaderIntoIndex(item, field, value, has_received);
    }
  }
}

APPOINTMENTTYPE GetAppointmentDatesFromIndex(const IndexItem& item) {
  return {GetUnixDate(item, "STARTIME", "START"), GetUnixDate(item, "FINISHTIME", "END")};
}

std::optional<APPOINTMENTTYPE> GetAppointmentDatesFromMessage(std::string_view path) {
  IndexItem item;
  item.CreateNew();
  DOMCreateAppointmentNode(item, ReadFile(path).value_or({}));
  const APPOINTMENTTYPE dates = GetAppointmentDatesFromIndex(item);
  // An empty optional compares below 0, so a missing date fails the test just as a zero one does.
  // A file that cannot be read counts as an empty message and ends here as well.
  return dates.Start > 0 && dates.End > 0 ? std::optional(dates) : std::nullopt;
}

}  // namespace ombrelin
