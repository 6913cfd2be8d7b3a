/*
 * Writes a task's properties as calendar text with a single VTODO, in an iCalendar 2.0 and a
 * vCalendar 1.0 form. Small helpers each build one line or a few, and an empty value gives no
 * line, so a property that the item lacks simply does not appear. Both forms share the UID, class
 * and progress lines, and differ in header, text escaping and the handling of dates and priority.
 */
#include "store/items/calendar/task_text.h"

#include "foundation/dates.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "store/items/calendar/appointment_properties.h"
#include "store/items/calendar/item_recurrence.h"
#include "store/items/item_values.h"

namespace ombrelin {
namespace {

// Closes the two blocks that the opening text of either form must have begun.
constexpr std::string_view kEndOfTask = "END:VTODO\r\nEND:VCALENDAR\r\n";
constexpr int32_t kHighestPriority = 1;
constexpr int32_t kLowestPriority = 9;

/// Nothing for an empty value.
std::string Line(std::string_view name, std::string_view value) {
  // The other helpers rely on this and pass an empty value for whatever is missing.
  return value.empty() ? std::string() : Concat(name, ":", value, "\r\n");
}

std::string TextLine(const IndexItem& item, std::string_view name, std::string_view property) {
  return Line(name, EscapeCalendarText(StoreItem_GetText(item, property).value_or("")));
}

/// With its Z: a reader takes a time without one as its own local time.
std::string TimeLine(std::string_view name, std::optional<FileTime> time) {
  return Line(name, time ? FileTimeToGMTVCALTime(*time) + "Z" : "");
}

// SetTaskDates stores a fixed value for a task without a date. It must be filtered out here, or a
// client would be shown that value as a real date.
std::optional<FileTime> GetRealDate(const IndexItem& item, std::string_view property) {
  const auto time = StoreItem_GetTime(item, property);
  return time == UnixTimeToFileTime(kNoDateUnixTime) ? std::nullopt : time;
}

std::string ClassLine(const IndexItem& item) {
  const auto sensitivity = StoreItem_GetInteger(item, "PR_SENSITIVITY");
  return Line("CLASS", sensitivity ? ConvertSensitivityLongToString(*sensitivity) : "");
}

/// The UID that the task was made with; a task that was made without one is known by its id.
std::string TaskUID(const IndexItem& item) {
  // The same UID has to come out each time, since calendar programs match a task by it.
  std::string uid = StoreItem_GetText(item, "PR_BNP_AppointmentUID").value_or("");
  return uid.empty() ? item.Id() : uid;
}

std::string ProgressLines(const IndexItem& item) {
  std::string lines;
  // A completion date is written only while the task is marked complete.
  if (StoreItem_GetInteger(item, "PR_BNP_Complete").value_or(0) != 0) {
    lines = TimeLine("COMPLETED", StoreItem_GetTime(item, "PR_BNP_CompleteDate"));
  }
  // Tests that the property exists rather than its value, so a stated 0 is still written. The %g
  // drops needless zeros: 50 gives "50", 33.5 gives "33.5".
  if (item.HasProperty("PERCCOMP")) {
    lines += Line("PERCENT-COMPLETE", Printf("%g", std::atof(item.GetPropertyAsString("PERCCOMP").c_str())));
  }
  const int32_t status = StoreItem_GetInteger(item, "PR_BNP_Status").value_or(0);
  // Status 0 has no name, and a number beyond the table would read past its end; both leave the
  // line out. 2 gives "STATUS:COMPLETED".
  if (status > 0 && status < std::ssize(kTaskStatusNames)) lines += Line("STATUS", kTaskStatusNames[status]);
  return lines;
}

}  // namespace

std::string GenerateVToDoFromStoreItemProps(const IndexItem& item) {
  std::string text = Concat(kGeneratedCalendarHeader, "\r\nBEGIN:VTODO\r\n");
  text += Line("UID", TaskUID(item));
  text += TimeLine("DUE", GetRealDate(item, "PR_BNP_DueDate"));
  text += ClassLine(item);
  text += TimeLine("LAST-MODIFIED", StoreItem_GetModifiedTime(item));
  text += ProgressLines(item);
  // Kept on the scale of PRIORITY itself; 0 leaves it undefined.
  const int32_t priority = StoreItem_GetInteger(item, "PR_IMPORTANCE").value_or(0);
  // 0, or a number off the scale, gives no line.
  if (priority >= kHighestPriority && priority <= kLowestPriority) text += Line("PRIORITY", std::to_string(priority));
  text += TimeLine("DTSTART", GetRealDate(item, "PR_BNP_StartDate"));
  text += TextLine(item, "DESCRIPTION", "PR_BODY");
  // The rule comes as a finished line with its own CR LF, so it does not go through Line.
  text += GenerateRRULEFromStoreItemProps(item).value_or("");
  text += TextLine(item, "SUMMARY", "PR_SUBJECT");
  return text.append(kEndOfTask);
}

std::string GetVTaskFromCurrentStoreItem(const IndexItem& item) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nPRODID:-//Tessaroute//Calendar Server//EN\r\nBEGIN:VTODO\r\n";
  text += Line("SUMMARY", EscapeVersion1CalendarText(StoreItem_GetText(item, "PR_SUBJECT").value_or("")));
  text += Line("DESCRIPTION", RemoveCharacters(StoreItem_GetText(item, "PR_BODY").value_or(""), "\r"));
  text += TimeLine("DUE", StoreItem_GetTime(item, "PR_BNP_DueDate"));
  text += TimeLine("DTSTART", StoreItem_GetTime(item, "PR_BNP_StartDate"));
  text += TextLine(item, "PRIORITY", "PR_IMPORTANCE");
  text += Line("UID", TaskUID(item));
  text += ClassLine(item);
  text += Line("SEQUENCE", "0");
  text += ProgressLines(item);
  return text.append(kEndOfTask);
}

}  // namespace ombrelin
