// Stored vCalendar text as SIF documents, for the clients that ask for them.
#include "protocols/syncml/stores/sif_forms.h"

#include <cstdlib>

#include "formats/vdata/content_lines.h"
#include "formats/vdata/property_finder.h"
#include "formats/vdata/recurrence_rule.h"
#include "formats/vdata/recurrence_rule_v1.h"
#include "foundation/dates.h"
#include "foundation/debug_log.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "foundation/xml_writer.h"
#include "platform/ascii.h"
#include "store/index/property_types.h"

namespace ombrelin {
namespace {

constexpr int kTextLogLevel = 10;
constexpr int64_t kSecondsPerDay = 86400;
constexpr int kBusyStatusBusy = 2;

std::optional<FileTime> TimeOf(const VCALPropertyFinder& event, std::string_view name, std::string_view offset) {
  const auto item = GetVCALItem(event, name);
  return item ? ConvertVCALTimetoFILETIME(item->Value, offset) : std::nullopt;
}

bool IsAllDayEvent(const VCALPropertyFinder& event, std::string_view offset) {
  if (const auto flag = GetVCALItem(event, "X-MICROSOFT-CDO-ALLDAYEVENT")) return EqualsNoCase(flag->Value, "TRUE");
  const auto start_text = GetVCALItem(event, "DTSTART");
  const auto start = TimeOf(event, "DTSTART", offset);
  const auto end = TimeOf(event, "DTEND", offset);
  if (!start_text || !start || !end || FileTime_DiffInSecs(*start, *end) != kSecondsPerDay) return false;
  return start_text->Value.size() < 9 || Contains(start_text->Value, "T000000");
}

/// The minutes of a trigger before the start: a duration, or a time.
std::optional<int64_t> ReminderMinutes(std::string_view trigger, std::optional<FileTime> start,
                                       std::string_view offset) {
  if (const auto seconds = GetISO8601Seconds(trigger)) return std::llabs(*seconds) / 60;
  const auto time = ConvertVCALTimetoFILETIME(trigger, offset);
  if (!time || !start) return std::nullopt;
  return std::llabs(FileTime_DiffInSecs(*time, *start)) / 60;
}

void WriteReminder(XmlWriter& xml, std::string_view event_text, const VCALPropertyFinder& event,
                   std::optional<FileTime> start, std::string_view offset) {
  const auto write = [&](std::optional<int64_t> minutes) {
    xml.Element("ReminderSet", minutes ? 1 : 0);
    xml.Element("ReminderMinutesBeforeStart", minutes ? std::to_string(*minutes) : "");
  };
  if (const auto alarm = FindVSection(event_text, "VALARM")) {
    if (const auto trigger = GetVCALItem(alarm->Inner, "TRIGGER")) {
      const auto minutes = ReminderMinutes(trigger->Value, start, offset);
      if (minutes) write(minutes);
      return;
    }
  }
  if (const auto alarm = GetVCALItem(event, "AALARM")) {
    const std::string_view time = GetDelimitedItemEx(alarm->Value, ";", 1).value_or(alarm->Value);
    return write(ReminderMinutes(time, start, offset));
  }
  write(std::nullopt);
}

/// In the store's numbers "the last" is the fifth.
int StoredInstance(int instance) { return instance < 0 ? kLastInstance : instance; }

void WriteRecurrence(XmlWriter& xml, const VCALPropertyFinder& event, std::optional<FileTime> start,
                     std::string_view offset) {
  const auto rule_text = GetVCALItem(event, "RRULE");
  if (!rule_text) {
    xml.Element("IsRecurring", 0);
    return;
  }
  const std::optional<SystemTime> local_start = start ? std::optional(ToSystemTime(*start)) : std::nullopt;
  const RRULETYPE rule = Contains(rule_text->Value, "FREQ=") ? ParseRRuleData(rule_text->Value, local_start, offset)
                                                             : ParseRRuleDataAlt(rule_text->Value, local_start, offset);
  xml.Element("IsRecurring", 1);
  xml.Element("RecurrenceType", static_cast<int>(rule.Type));
  xml.Element("Interval", rule.Interval);
  // Without its position a rule such as "the second Tuesday" would mean every Tuesday.
  if (rule.Instance != 0) xml.Element("Instance", StoredInstance(rule.Instance));
  if (rule.DayOfWeekMask != 0) xml.Element("DayOfWeekMask", rule.DayOfWeekMask);
  if (rule.DayOfMonth != 0) xml.Element("DayOfMonth", rule.DayOfMonth);
  if (rule.MonthOfYear != 0) xml.Element("MonthOfYear", rule.MonthOfYear);
  if (rule.HasEnd) {
    xml.Element("NoEndDate", 0);
    xml.Element("PatternEndDate", FileTimeToGMTVCALTime(rule.EndDate));
  } else {
    xml.Element("NoEndDate", 1);
  }
}

void WriteTextOrEmpty(XmlWriter& xml, std::string_view element, const std::optional<VCALItem>& item) {
  if (item) {
    xml.CDataElement(element, item->Value);
  } else {
    xml.Empty(element);
  }
}

void WriteAppointment(XmlWriter& xml, std::string_view event_text, std::string_view offset) {
  const VCALPropertyFinder event(event_text);
  const auto scope = xml.Nest("appointment");
  xml.Element("AllDayEvent", IsAllDayEvent(event, offset) ? 1 : 0);
  const auto start = TimeOf(event, "DTSTART", offset);
  if (const auto item = GetVCALItem(event, "DTSTART")) xml.Element("Start", item->Value);
  if (const auto item = GetVCALItem(event, "DTEND")) xml.Element("End", item->Value);
  WriteTextOrEmpty(xml, "Subject", GetVCALItem(event, "SUMMARY"));
  WriteTextOrEmpty(xml, "Location", GetVCALItem(event, "LOCATION"));
  WriteTextOrEmpty(xml, "Body", GetVCALItem(event, "DESCRIPTION"));
  WriteReminder(xml, event_text, event, start, offset);
  const auto sensitivity = GetVCALItem(event, "CLASS");
  xml.Element("Sensitivity", sensitivity ? ConvertSensitivityStringToLong(sensitivity->Value) : 0);
  const auto busy = GetVCALItem(event, "X-MICROSOFT-CDO-BUSYSTATUS");
  xml.Element("BusyStatus", busy ? busy->Value : std::to_string(kBusyStatusBusy));
  WriteRecurrence(xml, event, start, offset);
}

/// The lines of a task document each end with a line feed.
void Line(XmlWriter& xml) { xml.Markup("\n"); }

int TaskStatus(std::string_view status) {
  constexpr std::string_view kStatuses[] = {"IN-PROCESS", "COMPLETED", "NEEDS-ACTION", "CANCELLED"};
  for (int i = 0; i < 4; ++i) {
    if (EqualsNoCase(status, kStatuses[i])) return i + 1;
  }
  return 0;
}

int Importance(std::string_view priority) {
  if (priority.empty()) return 0;
  const int value = ToInt(priority);
  if (value < 5) return 2;
  return value == 5 ? 1 : 0;
}

void WriteLocalDate(XmlWriter& xml, std::string_view element, const VCALPropertyFinder& task, std::string_view name,
                    std::string_view offset) {
  const auto time = TimeOf(task, name, offset);
  if (!time) return;
  const SystemTime date = ToSystemTime(*time);
  xml.Element(element, Printf("%d-%02d-%02d", date.Year, date.Month, date.Day));
  Line(xml);
}

void WriteTask(XmlWriter& xml, std::string_view task_text, std::string_view offset) {
  const VCALPropertyFinder task(task_text);
  xml.Markup("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<task>\n");
  xml.Markup(
      "<SIFVersion>1.1</SIFVersion>\n<ActualWork>0</ActualWork>\n<BillingInformation/>\n<Categories/>\n"
      "<Companies/>\n<Mileage/>\n<ReminderSet>0</ReminderSet>\n<ReminderSoundFile/>\n<ReminderTime/>\n"
      "<TeamTask>0</TeamTask>\n<TotalWork>0</TotalWork>\n<Folder>DEFAULT_FOLDER</Folder>\n"
      "<IsRecurring>0</IsRecurring>\n<Sensitivity>0</Sensitivity>\n");
  if (const auto percent = GetVCALItem(task, "PERCENT-COMPLETE")) {
    if (percent->Value.empty()) {
      xml.Empty("PercentComplete");
    } else {
      xml.Element("PercentComplete", percent->Value);
    }
    Line(xml);
  }
  for (const auto& [element, name] : {std::pair("Subject", "SUMMARY"), {"Body", "DESCRIPTION"}}) {
    const auto item = GetVCALItem(task, name);
    if (!item) continue;
    if (item->Value.empty()) {
      xml.Empty(element);
    } else {
      xml.CDataElement(element, item->Value);
    }
    Line(xml);
  }
  if (const auto status = GetVCALItem(task, "STATUS")) {
    const int number = TaskStatus(status->Value);
    xml.Element("Status", number);
    Line(xml);
    xml.Element("Complete", number == 2 ? 1 : 0);
    Line(xml);
    xml.Empty("DateCompleted");
  } else {
    xml.Element("Status", 0);
  }
  Line(xml);
  if (const auto priority = GetVCALItem(task, "PRIORITY")) {
    xml.Element("Importance", Importance(priority->Value));
    Line(xml);
  }
  WriteLocalDate(xml, "StartDate", task, "DTSTART", offset);
  WriteLocalDate(xml, "DueDate", task, "DUE", offset);
  xml.Markup("</task>\n");
}

/// One document for each block of that name, one after another.
template <typename Writer>
std::optional<std::string> EachBlock(std::string_view text, std::string_view block, Writer write,
                                     std::string_view start_line, std::string_view end_line) {
  if (text.empty()) return std::nullopt;
  DebugLogByLevel(kTextLogLevel, "%s\n%s\n", start_line, text);
  XmlWriter xml(XmlReader::Client);
  for (const VSectionText& section : FindVSections(text, block)) write(xml, section.Inner);
  std::string sif = xml.Finish();
  DebugLogByLevel(kTextLogLevel, "%s\n%s\n", end_line, sif);
  return sif;
}

}  // namespace

std::optional<std::string> FormatVCalendarToFunambol(std::string_view vcalendar, std::string_view /*version*/,
                                                     std::string_view /*device_id*/,
                                                     std::string_view time_zone_offset) {
  return EachBlock(
      vcalendar, "VEVENT",
      [&](XmlWriter& xml, std::string_view event) { WriteAppointment(xml, event, time_zone_offset); },
      "Converting the following VCALENDAR for Funambol format:", "Finished converting VCALENDAR to Funambol format:");
}

std::optional<std::string> FormatVTODOToFunambol(std::string_view vcalendar, std::string_view /*version*/,
                                                 std::string_view /*device_id*/, std::string_view time_zone_offset) {
  return EachBlock(
      vcalendar, "VTODO", [&](XmlWriter& xml, std::string_view task) { WriteTask(xml, task, time_zone_offset); },
      "Converting the following VTODO to Funambol format:", "Finished converting VTODO to Funambol format:");
}

}  // namespace ombrelin
