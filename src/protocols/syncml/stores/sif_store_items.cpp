// SIF documents from clients as store items: the item's properties, and the calendar text that is stored with them.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <tuple>
#include <vector>

#include "foundation/dates.h"
#include "foundation/debug_log.h"
#include "foundation/encoded_words.h"
#include "foundation/item_ids.h"
#include "foundation/printf.h"
#include "foundation/quoted_printable.h"
#include "foundation/strings.h"
#include "foundation/xml_document.h"
#include "platform/ascii.h"
#include "protocols/syncml/stores/sif_forms.h"
#include "store/index/property_types.h"
#include "store/items/calendar/item_recurrence.h"
#include "store/items/item_values.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

constexpr int kProgressLogLevel = 3;
constexpr int kStoreLogLevel = 10;
constexpr int64_t kSecondsPerDay = 86400;
constexpr std::string_view kNoDate = "20380119T031407";
constexpr std::string_view kCalendarHeader =
    "BEGIN:VCALENDAR\r\nPRODID:-//Tessaroute//Calendar Server//EN\r\nVERSION:2.0\r\nMETHOD:PUBLISH\r\n";
constexpr std::string_view kEncodedValue = ";ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:";

/// What a kind of item needs to be stored from its SIF document, and what is said about it.
struct SifKind {
  std::string_view Root;   ///< the document's element
  std::string_view Block;  ///< of the calendar text
  StoreKind Kind;
  std::string (*NewId)();
  std::string_view NotLoaded, NoStore, Updating, Creating, NoRoot, FieldFailed;
};

constexpr SifKind kAppointment{"appointment",
                               "VEVENT",
                               StoreKind::Calendar,
                               GetAppointmentID,
                               "Invalid XML! Unable to load the appointment XML.\n",
                               "Failed to open Store Provider! Aborting appointment creation.\n",
                               "Updating Appointment: %s\n",
                               "Creating Appointment: %s\n",
                               "Invalid XML! Appointment element missing.\n",
                               "An error occurred on the server whilst parsing the appointment data (%s).\n"};
constexpr SifKind kTask{"task",
                        "VTODO",
                        StoreKind::Tasks,
                        GetTaskID,
                        "Invalid XML! Unable to load the task XML.\n",
                        "Failed to open Store Provider! Aborting task creation.\n",
                        "Updating Task: %s\n",
                        "Creating Task: %s\n",
                        "Invalid XML! Task element missing.\n",
                        "An error occurred on the server whilst parsing the task data (%s).\n"};

/// The item being stored, and the calendar lines that will describe it.
class SifItem {
 public:
  SifItem(StoreFolder& folder, const SifKind& kind, XmlNode root) : folder_(folder), kind_(kind), root_(root) {}

  std::string Text(std::string_view element) const { return root_.ChildText(element).value_or(""); }
  bool Has(std::string_view element) const { return static_cast<bool>(root_.Child(element)); }
  XmlNode Child(std::string_view element) const { return root_.Child(element); }
  int Number(std::string_view element) const { return ToInt(Text(element)); }

  /// A name that the kind does not keep, such as a task's class, does no harm.
  void Set(std::string_view property, const PropertyValue& value) { folder_.SetProperty(property, value); }
  void Line(std::string_view name, std::string_view value) { lines_ += Concat(name, StripLineBreaks(value), "\r\n"); }
  void Markup(std::string_view lines) { lines_ += lines; }

  /// Runs one element's step; a step that fails is reported, and the next still runs.
  void Step(std::string_view element, const std::function<void()>& step) {
    failed_ = false;
    step();
    if (!failed_) return;
    DebugLogByLevel(kProgressLogLevel, kind_.FieldFailed, element);
    any_failed_ = true;
  }
  void Fail() { failed_ = true; }

  bool AnyFailed() const { return any_failed_; }

  std::string CalendarText() const {
    return Concat(kCalendarHeader, "BEGIN:", kind_.Block, "\r\n", lines_, "END:", kind_.Block, "\r\nEND:VCALENDAR\r\n");
  }

 private:
  StoreFolder& folder_;
  const SifKind& kind_;
  XmlNode root_;
  std::string lines_;
  bool failed_ = false;
  bool any_failed_ = false;
};

std::string WithCrLf(std::string_view text) {
  return StringReplaceAll(StringReplaceAll(text, "\r\n", "\n"), "\n", "\r\n");
}

/// A client's text on one calendar line: as it is when it is one line of ASCII, else quoted-printable, so that no
/// line break in it can start a property of its own.
void TextLine(SifItem& item, std::string_view name, std::string_view client_text) {
  if (client_text.empty()) return;
  const std::string text = WithCrLf(client_text);
  const bool plain = std::ranges::none_of(text, [](char c) { return IsEightBit(c) || c == '\r' || c == '\n'; });
  if (plain) return item.Line(Concat(name, ":"), text);
  item.Line(Concat(name, kEncodedValue), Encode_QuotedPrintableString(text));
}

/// A text property as the row keeps it: CR LF line ends, and an encoded word for what is not ASCII.
std::string RowText(std::string_view text) { return QPEncodeBufferToString(WithCrLf(text)); }

/// A SIF date, "20240305T090000Z" or "2024-03-05T09:00:00", as stored and as a calendar line writes it.
struct SifDate {
  FileTime Time;
  std::string LineText;
};

std::optional<SifDate> ReadDate(std::string_view text, bool all_day, std::string_view offset) {
  const auto time = ConvertVCALTimetoFILETIME(text, offset);
  if (!time) return std::nullopt;
  if (!Contains(text, "-")) return SifDate{*time, std::string(text)};
  const SystemTime fields = ToSystemTime(*time);
  std::string line = all_day ? Printf("%d%02d%02d", fields.Year, fields.Month, fields.Day)
                             : Printf("%d%02d%02dT%02d%02d%02d", fields.Year, fields.Month, fields.Day, fields.Hour,
                                      fields.Minute, fields.Second);
  // A time in UTC stays one.
  if (!all_day && text.ends_with('Z')) line += "Z";
  return SifDate{*time, std::move(line)};
}

void StoreAppointmentDates(SifItem& item, bool all_day, std::string_view offset) {
  std::optional<SifDate> start;
  item.Step("Start", [&] {
    if (!item.Has("Start")) return;
    start = ReadDate(item.Text("Start"), all_day, offset);
    if (!start) return item.Fail();
    item.Set("PR_START_DATE", start->Time);
    item.Line("DTSTART:", start->LineText);
  });
  item.Step("End", [&] {
    if (!item.Has("End")) return;
    auto end = ReadDate(item.Text("End"), all_day, offset);
    if (!end) return item.Fail();
    // An all-day event ends at the midnight after the day it starts on.
    if (all_day && start && ConvertFiletimeToStartOfDate(start->Time) == ConvertFiletimeToStartOfDate(end->Time)) {
      end->Time = FILETIME_AddSeconds(ConvertFiletimeToStartOfDate(start->Time), kSecondsPerDay);
      end->LineText = FileTimeToGMTVCALDate(end->Time);
    }
    item.Set("PR_END_DATE", end->Time);
    item.Line("DTEND:", end->LineText);
  });
}

void StoreRecurrence(SifItem& item, StoreFolder& folder, std::string_view offset) {
  if (item.Number("IsRecurring") == 0) {
    item.Set("PR_BNP_IsRecurring", 0);
    return;
  }
  item.Set("PR_BNP_IsRecurring", 1);
  constexpr std::pair<std::string_view, std::string_view> kNumbers[] = {
      {"RecurrenceType", "PR_BNP_RecurrenceType"},   {"Instance", "PR_BNP_RecurrenceInstance"},
      {"Interval", "PR_BNP_RecurrenceInterval"},     {"DayOfWeekMask", "PR_BNP_RecurrenceDayOfWeekMask"},
      {"DayOfMonth", "PR_BNP_RecurrenceDayOfMonth"}, {"MonthOfYear", "PR_BNP_RecurrenceMonthOfYear"}};
  for (const auto& [element, property] : kNumbers) item.Set(property, item.Number(element));
  for (const auto& [element, property] :
       {std::pair("PatternStartDate", "PR_BNP_PatternStartDate"), {"PatternEndDate", "PR_BNP_PatternEndDate"}}) {
    if (item.Text(element).empty()) continue;
    const auto date = ReadDate(item.Text(element), false, offset);
    if (!date) return item.Fail();
    item.Set(property, date->Time);
  }
  item.Set("PR_BNP_NoEndDate", item.Has("NoEndDate") && item.Number("NoEndDate") == 0 ? 0 : 1);
  item.Line("RRULE:", GenerateRRuleFromStoreItem(folder.CurrentItem()));
}

void StoreAppointment(SifItem& item, StoreFolder& folder, std::string_view offset) {
  item.Set("PR_CLASS", std::string("APPOINTMENT.PERSONAL"));
  item.Line("UID:", folder.CurrentItem().Id());
  item.Step("Sensitivity", [&] {
    if (item.Text("Sensitivity").empty()) return;
    item.Set("PR_SENSITIVITY", item.Number("Sensitivity"));
    item.Line("CLASS:", ConvertSensitivityLongToString(item.Number("Sensitivity")));
  });
  const bool all_day = atoBOOL(item.Text("AllDayEvent")) != 0;
  item.Step("AllDayEvent", [&] {
    item.Set("PR_BNP_AllDayEvent", all_day ? 1 : 0);
    item.Markup(all_day ? "X-EPOCAGENDAENTRYTYPE:EVENT\r\nX-MICROSOFT-CDO-ALLDAYEVENT:TRUE\r\n"
                        : "X-MICROSOFT-CDO-ALLDAYEVENT:FALSE\r\n");
  });
  StoreAppointmentDates(item, all_day, offset);
  for (const auto& [element, property, name] : {std::tuple("Subject", "PR_SUBJECT", "SUMMARY"),
                                                {"Location", "PR_LOCATION", "LOCATION"},
                                                {"Body", "PR_BODY", "DESCRIPTION"}}) {
    item.Step(element, [&] {
      if (!item.Has(element)) return;
      item.Set(property, RowText(item.Text(element)));
      TextLine(item, name, item.Text(element));
    });
  }
  const int minutes = item.Number("ReminderMinutesBeforeStart");
  item.Step("ReminderMinutesBeforeStart", [&] { item.Set("PR_BNP_ReminderMinutesBeforeStart", minutes); });
  item.Step("ReminderSet", [&] {
    const bool reminder = item.Number("ReminderSet") != 0;
    item.Set("PR_BNP_ReminderSet", reminder ? 1 : 0);
    if (reminder) {
      item.Markup(Printf("BEGIN:VALARM\r\nTRIGGER:-PT%dM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nEND:VALARM\r\n",
                         minutes));
    }
  });
  item.Step("BusyStatus", [&] {
    if (item.Text("BusyStatus").empty()) return;
    item.Set("PR_BNP_BusyStatus", item.Number("BusyStatus"));
    item.Line("X-MICROSOFT-CDO-BUSYSTATUS:", std::to_string(item.Number("BusyStatus")));
  });
  item.Markup("PRIORITY:5\r\n");
  item.Step("Attendees", [&] {
    const XmlNode list = item.Child("Attendees");
    if (!list) return;
    std::vector<std::string> addresses;
    for (const XmlNode attendee : list.Children("Attendee")) {
      std::string address = StripLineBreaks(attendee.ChildText("AttendeeEmail").value_or(""));
      std::erase(address, '"');
      if (!address.empty()) addresses.push_back(std::move(address));
    }
    item.Set("PR_ATTENDEE", stringVectorJoin(addresses, ";"));
    for (const std::string& address : addresses) {
      item.Line(Concat("ATTENDEE;CN=\"", address, "\";ROLE=REQ-PARTICIPANT;RSVP=TRUE:MAILTO:"), address);
    }
  });
  item.Step("IsRecurring", [&] { StoreRecurrence(item, folder, offset); });
}

void StoreTaskDates(SifItem& item, std::string_view offset) {
  const std::string start = item.Text("StartDate");
  const std::string due = item.Text("DueDate");
  const auto read = [&](const std::string& text) -> std::optional<FileTime> {
    return ConvertVCALTimetoFILETIME(text.empty() ? kNoDate : text, offset);
  };
  item.Step("StartDate", [&] {
    const auto time = read(start);
    if (!time) return item.Fail();
    item.Set("PR_BNP_StartDate", *time);
    if (!start.empty()) item.Line("DTSTART:", start);
  });
  item.Step("DueDate", [&] {
    const auto time = read(due);
    if (!time) return item.Fail();
    item.Set("PR_BNP_DueDate", *time);
    if (due.empty()) {
      if (!start.empty()) item.Line("DUE:", start);
      return;
    }
    if (start.empty()) {
      item.Set("PR_BNP_StartDate", *time);
      item.Line("DTSTART:", due);
    }
    item.Line("DUE:", due);
  });
}

void StoreTask(SifItem& item, std::string_view offset) {
  item.Step("Categories", [&] {
    const std::string categories = item.Text("Categories");
    if (categories.empty()) return;
    item.Set("PR_CLASS",
             std::string(EqualsNoCase(categories, "BUSINESS") ? "APPOINTMENT.MEETING" : "APPOINTMENT.PERSONAL"));
  });
  for (const auto& [element, property, name] :
       {std::tuple("Subject", "PR_SUBJECT", "SUMMARY"), {"Body", "PR_BODY", "DESCRIPTION"}}) {
    item.Step(element, [&] {
      if (!item.Has(element)) return;
      item.Set(property, item.Text(element));
      TextLine(item, name, item.Text(element));
    });
  }
  StoreTaskDates(item, offset);
  item.Step("Complete", [&] {
    if (!item.Text("Complete").empty()) item.Set("PR_BNP_Complete", item.Number("Complete"));
  });
  item.Step("PercentComplete", [&] {
    const std::string percent = item.Text("PercentComplete");
    if (percent.empty()) return;
    item.Set("PR_BNP_PercentComplete", std::strtod(percent.c_str(), nullptr));
    item.Line("PERCENT-COMPLETE:", std::to_string(item.Number("PercentComplete")));
  });
  item.Step("Importance", [&] {
    if (item.Text("Importance").empty()) return;
    // SIF counts importance upwards from 0; the store keeps the calendar's priority, where 1 is the highest.
    constexpr int kPriorities[] = {9, 5, 1};
    const int importance = item.Number("Importance");
    const bool known = importance >= 0 && importance <= 2;
    item.Set("PR_IMPORTANCE", known ? kPriorities[importance] : importance);
    if (known) item.Line("PRIORITY:", std::to_string(kPriorities[importance]));
  });
  item.Step("Status", [&] {
    if (item.Text("Status").empty()) return;
    constexpr std::string_view kStatuses[] = {"IN-PROCESS", "COMPLETED", "NEEDS-ACTION", "CANCELLED"};
    const int status = item.Number("Status");
    item.Set("PR_BNP_Status", status);
    if (status != 0) item.Line("STATUS:", status >= 1 && status <= 4 ? kStatuses[status - 1] : "");
  });
  item.Step("Sensitivity", [&] {
    if (!item.Text("Sensitivity").empty()) item.Set("PR_SENSITIVITY", item.Number("Sensitivity"));
  });
}

/// Only these three may hold what the client did not escape.
std::string WrapTextsInCData(std::string_view sif) {
  return ReplaceMultipleStrings(sif, {{"<Subject>", "<Subject><![CDATA["},
                                      {"</Subject>", "]]></Subject>"},
                                      {"<Location>", "<Location><![CDATA["},
                                      {"</Location>", "]]></Location>"},
                                      {"<Body>", "<Body><![CDATA["},
                                      {"</Body>", "]]></Body>"}});
}

SifStoreResult StoreSif(const SifKind& kind, const DeviceIdentity& device, std::string_view folder_name,
                        std::string_view item_id, std::string_view sif, std::string_view offset) {
  const auto document = XmlDocument::Parse(kind.Kind == StoreKind::Calendar ? WrapTextsInCData(sif) : sif);
  if (!document) {
    DebugLogByLevel(kProgressLogLevel, kind.NotLoaded);
    return {};
  }
  const auto folder = StoreFolder_Open(device.Postoffice, device.Mailbox, folder_name, kind.Kind);
  if (!folder) {
    DebugLogByLevel(kStoreLogLevel, kind.NoStore);
    return {};
  }

  const StoreIndexLock lock(*folder);
  SifStoreResult result;
  if (!item_id.empty() && folder->SelectItem(item_id)) {
    DebugLogByLevel(kProgressLogLevel, kind.Updating, item_id);
    result = {.Result = 2, .ItemID = std::string(item_id)};
  } else {
    result = {.Result = 1, .ItemID = kind.NewId()};
    DebugLogByLevel(kProgressLogLevel, kind.Creating, result.ItemID);
    if (!folder->CreateItem(result.ItemID)) return {};
    if (kind.Kind == StoreKind::Tasks) folder->SetProperty("TQ_ITEM_ID", result.ItemID);
  }

  // A document of another kind would leave an empty item behind.
  const XmlNode root = document->Root();
  if (root.Name() != kind.Root) {
    DebugLogByLevel(kProgressLogLevel, kind.NoRoot);
    folder->DiscardItem();
    return {};
  }
  SifItem item(*folder, kind, root);
  if (kind.Kind == StoreKind::Calendar) {
    StoreAppointment(item, *folder, offset);
  } else {
    StoreTask(item, offset);
  }
  const bool stored = folder->SetProperty("PR_BNP_vCalendar", item.CalendarText()) && folder->CommitItem();
  if (!stored) {
    folder->DiscardItem();
    return {};
  }
  if (const auto modified = StoreItem_GetModifiedTime(folder->CurrentItem())) {
    result.ModifiedDate = static_cast<std::uint32_t>(UnixTimeFromFileTime(*modified));
  }
  if (item.AnyFailed()) result.Result = 0;
  return result;
}

}  // namespace

SifStoreResult SyncMLServer_CreateStoreItemFromFunambolEvent(const DeviceIdentity& device, std::string_view folder,
                                                             std::string_view item_id, std::string_view sif,
                                                             std::string_view time_zone_offset) {
  DebugLogByLevel(kProgressLogLevel, "Processing appointment data: %s\n", sif);
  return StoreSif(kAppointment, device, folder, item_id, sif, time_zone_offset);
}

SifStoreResult SyncMLServer_CreateStoreItemFromFunambolTask(const DeviceIdentity& device, std::string_view folder,
                                                            std::string_view item_id, std::string_view sif,
                                                            std::string_view time_zone_offset) {
  DebugLogByLevel(kProgressLogLevel, "Processing task data: %s\n", sif);
  return StoreSif(kTask, device, folder, item_id, sif, time_zone_offset);
}

}  // namespace ombrelin
