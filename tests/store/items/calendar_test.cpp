/*
 * Feeds iCalendar and vCalendar text to a sandboxed store and checks what comes out again: index
 * rows, item files, generated event and task text, and free/busy answers. Small builders wrap a
 * few property lines into a calendar, an import stores it, and the fixture then usually reopens
 * the folder to read the result back from storage. Several tests raise the change flag or drop the
 * index between storing and reading, because a row must be recoverable from its item file.
 * Expected row times are in UTC, whereas imported times of day without a zone are generally taken
 * as Berlin time.
 */
#include <gmock/gmock.h>

#include "formats/vdata/property_finder.h"
#include "foundation/dates.h"
#include "foundation/encoded_words.h"
#include "store/items/calendar/appointment_headers.h"
#include "store/items/calendar/appointment_properties.h"
#include "store/items/calendar/calendar_import.h"
#include "store/items/calendar/free_busy.h"
#include "store/items/calendar/item_from_calendar.h"
#include "store/items/calendar/item_recurrence.h"
#include "store/items/calendar/task_text.h"
#include "store/items/item_values.h"
#include "support/item_sandbox.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;
using testing::Not;
using Fields = std::map<std::string, std::string>;

// In 2024 these rules start summer time on 10 March and end it on 3 November. So 21:00 on 26
// February is 02:00 UTC the next day, but 21:00 on 11 March is 01:00 UTC the next day.
constexpr std::string_view kNewYork = R"(BEGIN:VTIMEZONE
TZID:America/New_York
BEGIN:DAYLIGHT
DTSTART:19700308T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU
TZOFFSETFROM:-0500
TZOFFSETTO:-0400
END:DAYLIGHT
BEGIN:STANDARD
DTSTART:19701101T020000
RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU
TZOFFSETFROM:-0400
TZOFFSETTO:-0500
END:STANDARD
END:VTIMEZONE
)";

// Mondays at 21:00 in New York, across the change to summer time. The override comes first.
constexpr std::string_view kSeries = R"(BEGIN:VEVENT
UID:series
RECURRENCE-ID;TZID=America/New_York:20240318T210000
DTSTART;TZID=America/New_York:20240319T080000
DTEND;TZID=America/New_York:20240319T083000
SUMMARY:Moved
END:VEVENT
BEGIN:VEVENT
UID:series
DTSTART;TZID=America/New_York:20240226T210000
DTEND;TZID=America/New_York:20240226T220000
RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=5
EXDATE;TZID=America/New_York:20240304T210000
SUMMARY:Grüße\, all
DESCRIPTION:Zeile ä\nzwei
LOCATION:Room 1
CLASS:PRIVATE
ORGANIZER;CN=Jo:MAILTO:jo@example.test
ATTENDEE;CN="Al: A":mailto:al@example.test
BEGIN:VALARM
TRIGGER:-PT1H30M
DESCRIPTION:Ring
END:VALARM
END:VEVENT
)";

// The components must end in a line feed, or END:VCALENDAR would run on from their last line. The
// text is written with bare line feeds and converted to CRLF once, here.
std::string Calendar(std::string_view components) {
  return WithCrLf(Concat("BEGIN:VCALENDAR\nVERSION:2.0\n", components, "END:VCALENDAR\n"));
}

// Adds the line feed after the last property itself, so callers pass their lines without a final
// one.
std::string Event(std::string_view lines) { return Concat("BEGIN:VEVENT\n", lines, "\nEND:VEVENT\n"); }
std::string Todo(std::string_view lines) { return Concat("BEGIN:VTODO\n", lines, "\nEND:VTODO\n"); }

// A property that is absent and one that is empty both read as "", so an expected "" accepts
// either. Encoded-word markup is removed before comparing, which lets the cases state plain UTF-8
// whichever form the row holds.
void ExpectFields(const IndexItem& item, const Fields& fields, std::string_view context = {}) {
  for (const auto& [name, value] : fields) {
    EXPECT_EQ(RemoveQPMarkup(StoreItem_GetText(item, name).value_or("")), value) << name << " of " << context;
  }
}

class CalendarTest : public testing::Test {
 protected:
  // Names the store by its owner and folder path instead of taking an open folder, so the import
  // opens what it needs, and one call can reach both the calendar and the tasks.
  static ImportResult Import(std::string_view components, const ImportOptions& options = {}) {
    return CreateStoreItemsFromVCALENDAR("po", "jo", "/Calendar", Calendar(components), options);
  }

  /// The item as a later request finds it.
  IndexItem Stored(std::string_view id) const {
    // An import may hold events and tasks together, and the suffix of the id tells which folder
    // received the item. Opening the folder anew on each call makes the later index checks
    // meaningful.
    const auto folder = sandbox_.Open(id.ends_with(".TSK") ? "/Tasks" : "/Calendar");
    EXPECT_TRUE(folder->SelectItem(id)) << id;
    return folder->CurrentItem();
  }

  // Both bounds must be valid calendar times, since the conversions are dereferenced unchecked. A
  // bound without a zone counts as UTC here: 20240227T023000 comes back as 20240227T023000Z. If
  // there is no answer, value() throws and the test fails.
  static std::string Busy(std::string_view from, std::string_view to, FreeBusyFormat format = FreeBusyFormat::Periods) {
    return GetFreeBusy("po", "jo", *ConvertVCALTimetoFILETIME(from), *ConvertVCALTimetoFILETIME(to), format).value();
  }

  ItemSandbox sandbox_;
};

// The row has to describe the series and not the moved occurrence, although the override is first
// in the text. Monday 21:00 in New York is Tuesday 02:00 UTC, so the start, the excluded date and
// the weekday mask all shift: the mask is 4, Tuesday's bit when Sunday is 1. The alarm of 1 hour
// 30 minutes becomes 90.
TEST_F(CalendarTest, StoresASeriesWholeAndRebuildsItsRow) {
  const std::string id = Import(Concat(kNewYork, kSeries)).ItemID;
  const std::string file = sandbox_.Read(sandbox_.ItemPath("Calendar", id));
  // The subject and description contain umlauts, so this holds only if they are encoded on their
  // way to the file.
  EXPECT_TRUE(StringIsValidASCII(file));

  const PropertyTexts row = Stored(id).GetPropertiesAsMap();
  ExpectFields(Stored(id), {{"PR_START_DATE", "2024-02-27T02:00:00"},
                            {"PR_END_DATE", "2024-02-27T03:00:00"},
                            {"PR_SUBJECT", "Grüße, all"},
                            {"PR_BODY", "Zeile ä\r\nzwei"},
                            {"PR_SENSITIVITY", "2"},
                            {"PR_CLASS", "APPOINTMENT.MEETING"},
                            {"PR_ATTENDEES", "al@example.test"},
                            {"PR_BNP_ReminderMinutesBeforeStart", "90"},
                            {"PR_BNP_RecurrenceDayOfWeekMask", "4"},
                            {"PR_BNP_Occurrences", "5"},
                            {"PR_BNP_PatternEndDate", ""},
                            {"PR_BNP_ExDate", "20240305T020000Z"}});
  // The item keeps its whole source, time zone and override included, because the row alone cannot
  // express a moved occurrence. The stored text is folded, hence the unfolding before the
  // comparison.
  EXPECT_EQ(UnFoldValue(*StoreItem_GetText(Stored(id), "PR_BNP_vCalendar_UNICODE")),
            Calendar(Concat(kNewYork, kSeries)));

  // First a rescan, then a rebuild without any index. Both must give the identical row, and
  // neither may rewrite the item file.
  sandbox_.RaiseChangeFlag("Calendar");
  EXPECT_EQ(Stored(id).GetPropertiesAsMap(), row);
  sandbox_.LoseIndex("Calendar");
  EXPECT_EQ(Stored(id).GetPropertiesAsMap(), row);
  EXPECT_EQ(sandbox_.Read(sandbox_.ItemPath("Calendar", id)), file);
}

// One item is replaced again and again, so nothing may linger from the case before.
TEST_F(CalendarTest, ReadsTimesAndAlarms) {
  // The cases cover these rules. An all-day end is exclusive, so an event from the 10th to the
  // 13th ends at midnight on the 13th. 10:00 without a zone is 09:00 UTC in January and 08:00 in
  // July, and the duration of 1 day and 1:30 then ends at 10:30 on the 11th. An AALARM at 09:50
  // for a 10:00 start gives 10 minutes. Midnight to 23:59:59 counts as a whole day. The years 2045
  // and 1965 lie outside the span from 1970 to the signed 32-bit limit in 2038.
  const std::pair<std::string_view, Fields> cases[] = {
      {"DTSTART;VALUE=DATE:20240110\nDTEND;VALUE=DATE:20240113\nBEGIN:VALARM\nTRIGGER:-P1D\nEND:VALARM",
       {{"PR_BNP_AllDayEvent", "1"},
        {"PR_END_DATE", "2024-01-13T00:00:00"},
        {"PR_BNP_ReminderMinutesBeforeStart", "1440"}}},
      {"DTSTART:20240110T100000\nDURATION:P1DT1H30M",
       {{"PR_BNP_AllDayEvent", "0"},
        {"PR_START_DATE", "2024-01-10T09:00:00"},
        {"PR_END_DATE", "2024-01-11T10:30:00"},
        {"PR_BNP_ReminderSet", "0"},
        {"PR_BNP_BusyStatus", "2"}}},
      {"DTSTART:20240710T100000\nAALARM:20240710T095000;;0;\nX-MICROSOFT-CDO-BUSYSTATUS:oof",
       {{"PR_START_DATE", "2024-07-10T08:00:00"},
        {"PR_BNP_ReminderMinutesBeforeStart", "10"},
        {"PR_BNP_BusyStatus", "3"}}},
      {"DTSTART:20240110T000000\nDTEND:20240110T235959",
       {{"PR_BNP_AllDayEvent", "1"}, {"PR_START_DATE", "2024-01-10T00:00:00"}, {"PR_END_DATE", "2024-01-11T00:00:00"}}},
      {"DTSTART:20450110T100000Z\nDTEND:20450110T110000Z", {{"PR_START_DATE", "2045-01-10T10:00:00"}}},
      {"DTSTART;VALUE=DATE:19650517", {{"PR_END_DATE", "1965-05-18T00:00:00"}}},
  };
  for (const auto& [lines, fields] : cases) {
    ExpectFields(Stored(Import(Event(Concat("UID:one\n", lines))).ItemID), fields, lines);
  }
  // A zone given for the whole calendar applies to the event: 05:15 on Wednesday less 5:30 is
  // 23:45 UTC on Tuesday. The rule's weekday has to move along with the start, so WE is stored as
  // Tuesday's bit, 4.
  const std::string india = Concat("TZ:+05:30\n", Event("DTSTART:20240110T051500\nRRULE:W1 WE #0"));
  ExpectFields(Stored(Import(india).ItemID),
               {{"PR_START_DATE", "2024-01-09T23:45:00"}, {"PR_BNP_RecurrenceDayOfWeekMask", "4"}});
}

TEST_F(CalendarTest, RulesKeepTheirMeaningThroughTheRow) {
  // The generated rule is rebuilt from row properties, so it can differ in wording while meaning
  // the same. BYDAY=-1FR comes back as BYDAY=FR with BYSETPOS=-1, the month of a yearly rule is
  // filled in from the start, and the vCalendar form "D2 #4" becomes every second day, four times.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"FREQ=MONTHLY;BYDAY=-1FR", "FREQ=MONTHLY;INTERVAL=1;BYDAY=FR;BYSETPOS=-1;WKST=SU"},
      {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;WKST=SU"},
      {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TU,WE,TH,FR", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TU,WE,TH,FR;WKST=SU"},
      {"FREQ=YEARLY;INTERVAL=4;COUNT=3", "FREQ=YEARLY;INTERVAL=4;COUNT=3;BYMONTH=1"},
      {"FREQ=MONTHLY;UNTIL=20250101T000000Z", "FREQ=MONTHLY;INTERVAL=1;UNTIL=20250101T000000Z;BYMONTHDAY=26"},
      {"D2 #4", "FREQ=DAILY;INTERVAL=2;COUNT=4"},
  };
  for (const auto& [rule, generated] : cases) {
    // At 23:30 UTC it is already the 27th in Berlin. The BYMONTHDAY=26 expected above therefore
    // shows that the day is taken from the UTC start.
    const IndexItem item = Stored(Import(Event(Concat("UID:one\nDTSTART:20240126T233000Z\nRRULE:", rule))).ItemID);
    EXPECT_EQ(GenerateRRULEFromStoreItemProps(item), Concat("RRULE:", generated, "\r\n"));
  }
  // The two generators differ in shape: this one returns the bare rule, the one above a complete
  // line with its name and CRLF.
  EXPECT_EQ(GenerateRRuleFromStoreItem(Stored(Import(Event("DTSTART:20240126T100000Z\nRRULE:FREQ=YEARLY")).ItemID)),
            "FREQ=YEARLY;INTERVAL=1;BYMONTHDAY=26;BYMONTH=1");
  // This event replaces the one that last held "D2 #4", so the empty result also shows that an
  // update without a rule clears the old one.
  EXPECT_EQ(GenerateRRULEFromStoreItemProps(Stored(Import(Event("UID:one\nDTSTART:20240126")).ItemID)), std::nullopt);
}

// The UID and location contain an escaped line break followed by something that looks like a
// property. Once decoded and written out again, the break must be escaped anew, or X-A and X-B
// would become lines of their own. The expected text also shows a missing end filled in as the
// next day, and a one-hour trigger written as 60 minutes.
TEST_F(CalendarTest, GeneratesAnEventInWhichNoValueStartsALine) {
  // LAST-MODIFIED comes from the current time, so the clock must be fixed before the item is
  // generated.
  const FakeClock clock(*ConvertVCALTimetoFILETIME("20240601T120000Z"));
  const auto folder = sandbox_.Open("/Calendar");
  ASSERT_TRUE(CreateStoreItemFromVCALENDAR(
      *folder, "A.CAL",
      Calendar(Event("UID:u\\nX-A:1\nDTSTART:20240110\nLOCATION:C:\\\\x\\nX-B:1\nORGANIZER:MAILTO:jo@example.test\n"
                     "RRULE:FREQ=DAILY\nEXDATE:20240111\nBEGIN:VALARM\nTRIGGER:-PT1H\nEND:VALARM"))));
  EXPECT_EQ(GenerateVEVENTFromStoreItemProps(folder->CurrentItem()), WithCrLf(R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Tessaroute//Tessaroute//EN
BEGIN:VEVENT
DTSTART;VALUE=DATE:20240110
DTEND;VALUE=DATE:20240111
EXDATE;VALUE=DATE:20240111
UID:u\nX-A:1
LOCATION:C:\\x\nX-B:1
ORGANIZER:MAILTO:jo@example.test
BEGIN:VALARM
TRIGGER:-PT60M
ACTION:DISPLAY
DESCRIPTION:Reminder
END:VALARM
RRULE:FREQ=DAILY;INTERVAL=1
X-MICROSOFT-CDO-ALLDAYEVENT:TRUE
LAST-MODIFIED:20240601T120000
END:VEVENT
END:VCALENDAR
)"));
  // The item file has to keep the same rule as the generated text.
  EXPECT_THAT(sandbox_.Read(sandbox_.ItemPath("Calendar", "A.CAL")), Not(HasSubstr("\nX-B:")));
}

TEST_F(CalendarTest, MergesTheRowIntoTheFileOfAnotherService) {
  // A value of 3000 characters with a folded continuation, which must come through the merge byte
  // for byte.
  const std::string long_header = "X-Other: " + std::string(3000, 'x') + "\r\n folded\r\n";
  const std::string path = sandbox_.Write(
      sandbox_.ItemPath("Calendar", "A.CAL"),
      Concat("subject: Old\r\n line\r\nX-Location: Here\r\n", long_header, "X-StartTime: 10:00:00 10 Jan, 2024\r\n",
             "X-FinishTime: 11:00:00 10 Jan, 2024\r\nX-TQLabel: Subject: 3\r\n\r\nBody\n"));
  const auto folder = sandbox_.Open("/Calendar");
  ASSERT_TRUE(folder->SelectItemByField("SUBJECT", "Old line"));
  // 1704880800 is 10:00 UTC on 10 January 2024, so the time headers of such a file are read as UTC
  // and not as Berlin time.
  EXPECT_EQ(GetAppointmentDatesFromMessage(path)->Start, 1704880800);
  EXPECT_EQ(Busy("20240110", "20240111"), "20240110T100000Z/20240110T110000Z");

  // Covers the possible outcomes for a header: a changed one is replaced where it stands and loses
  // its old continuation line, an emptied one disappears, and new ones go after the existing
  // headers, before the blank line. The label whose value contains "Subject:" must not be taken
  // for the subject.
  folder->SetProperty("PR_SUBJECT", "New");
  folder->SetProperty("PR_LOCATION", "");
  folder->SetProperty("PR_BNP_Occurrences", 2);
  folder->SetProperty("PR_BNP_BusyStatus", 1);
  ASSERT_TRUE(folder->CommitItem());
  EXPECT_EQ(sandbox_.Read(path),
            Concat("Subject: New\r\n", long_header, "X-StartTime: 10:00:00 10 Jan, 2024\r\n",
                   "X-FinishTime: 11:00:00 10 Jan, 2024\r\nX-TQLabel: Subject: 3\r\nX-BusyStatus: 1\r\n",
                   "X-Occurences: 2\r\n\r\nBody\n"));
}

TEST_F(CalendarTest, AnImportWritesEachItemAndTheIndexOnce) {
  const std::string components =
      Concat(kNewYork, kSeries, Event("UID:b\nDTSTART:20240110\nSUMMARY:Bee"), Todo("UID:t"));
  // Opening the calendar before the hook is set keeps anything written by that first opening out
  // of the counts.
  ASSERT_TRUE(sandbox_.Open("/Calendar"));
  std::map<std::string, int> writes;
  // Counts renames, the step by which a finished file takes its place, under the last four
  // characters of the path. The task's file is not counted, as its path does not contain
  // "Calendar". The substring cannot underflow, since a path that contains that word is longer
  // than four characters.
  SetFileFaultHook([&](FileOperation operation, std::string_view path) {
    if (operation == FileOperation::Rename && Contains(path, "Calendar"))
      ++writes[ToUpper(path.substr(path.size() - 4))];
    return FileError::None;
  });
  const ImportResult first = Import(components);
  // The hook refers to the local map, so it is removed as soon as the counted import is over.
  SetFileFaultHook({});
  EXPECT_EQ(first.Outcome, ImportOutcome::Created);
  // Three events but two files: the override and its series share a UID and therefore one item.
  // The index is written once for the whole import, not once for each item.
  EXPECT_EQ(writes[".CAL"], 2);
  EXPECT_EQ(writes[".XML"], 1);

  EXPECT_EQ(Import(components).Outcome, ImportOutcome::Updated);
  EXPECT_EQ(sandbox_.Open("/Tasks")->Index().SortedIndex.getLength(), 1u);
  const auto folder = sandbox_.Open("/Calendar");
  EXPECT_EQ(folder->Index().SortedIndex.getLength(), 2u);
  // An item keeps just its own component from a calendar that held several.
  ASSERT_TRUE(folder->SelectItemByField("APPOINTMENTUID", "b"));
  EXPECT_THAT(*StoreItem_GetText(folder->CurrentItem(), "PR_BNP_vCalendar"), Not(HasSubstr("series")));

  const std::string id = folder->CurrentItem().Id();
  // An explicit item id finds the target when the event has no UID, while AlwaysCreate makes a
  // second item even though UID b exists already. A calendar without components counts as a
  // failure.
  EXPECT_EQ(Import(Event("SUMMARY:No UID"), {.ItemID = id}).ItemID, id);
  EXPECT_EQ(Import(Event("UID:b"), {.AlwaysCreate = true}).Outcome, ImportOutcome::Created);
  EXPECT_EQ(Import("").Outcome, ImportOutcome::Failed);
  const FileFault fault(FileOperation::Write, ".CAL");
  EXPECT_EQ(Import(components).Outcome, ImportOutcome::Failed);
}

TEST_F(CalendarTest, StoresTasksAndGeneratesTheirText) {
  const FakeClock clock(*ConvertVCALTimetoFILETIME("20240601T120000Z"));
  const auto tasks = sandbox_.Open("/Tasks");
  // The due time names no zone, so the calendar's New York zone applies and 10:00 becomes 15:00
  // UTC. The generated task also gets a start equal to its due time, and IN-PROCESS from its 40
  // percent.
  const ImportResult created = ProcessUploadedTask(
      *tasks, "new.ics",
      Calendar(Concat(kNewYork, Todo("UID:t\nSUMMARY:Käse\nDESCRIPTION:a\\nb\nCLASS:PRIVATE\nPRIORITY:1\nPERCENT-"
                                     "COMPLETE:40\nDUE:20240110T100000"))));
  ASSERT_EQ(created.Outcome, ImportOutcome::Created);
  EXPECT_EQ(tasks->GetItemModifiedDate(), created.ModifiedTime);

  sandbox_.LoseIndex("Tasks");
  EXPECT_EQ(GenerateVToDoFromStoreItemProps(Stored(created.ItemID)),
            WithCrLf(Concat("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Tessaroute//Tessaroute//EN\nBEGIN:VTODO\nUID:t",
                            "\nDUE:20240110T150000Z\nCLASS:PRIVATE\nLAST-MODIFIED:20240601T120000Z\n",
                            "PERCENT-COMPLETE:40\nSTATUS:IN-PROCESS\nPRIORITY:1\nDTSTART:20240110T150000Z\n",
                            "DESCRIPTION:a\\nb\nSUMMARY:=?UTF-8?Q?K=C3=A4se?=\nEND:VTODO\nEND:VCALENDAR\n")));

  // The same UID leads back to the same item, now through a 1.0 calendar that spells the status
  // with a space. The new text has no due date, and the row then holds 2038-01-19T03:14:07, the
  // largest signed 32-bit time, which the generator must leave out instead of printing.
  const ImportResult updated = ProcessStoreTasksFromVCALENDAR(
      *tasks, StringReplaceAll(Calendar(Todo("UID:t\nSTATUS:NEEDS ACTION")), "2.0", "1.0"));
  EXPECT_EQ(updated.ItemID, created.ItemID);
  ExpectFields(Stored(created.ItemID), {{"PR_BNP_Status", "3"}, {"PR_BNP_DueDate", "2038-01-19T03:14:07"}});
  EXPECT_THAT(GenerateVToDoFromStoreItemProps(Stored(created.ItemID)), Not(HasSubstr("DUE")));
  EXPECT_THAT(GetVTaskFromCurrentStoreItem(Stored(created.ItemID)), HasSubstr("SEQUENCE:0\r\nSTATUS:NEEDS-ACTION\r\n"));
}

// However a client says that a task is done, the others read it done, with the time it was done where there is one.
TEST_F(CalendarTest, ATaskIsDoneByItsStatusOrItsDate) {
  const struct {
    std::string_view Lines;
    std::string_view Complete;
    std::string_view Generated;
  } cases[] = {
      {"STATUS:COMPLETED", "1", "STATUS:COMPLETED\r\n"},
      {"COMPLETED:20240105T080000Z\nSTATUS:COMPLETED", "1", "COMPLETED:20240105T080000Z\r\nSTATUS:COMPLETED\r\n"},
      {"COMPLETED:20240105T080000Z", "1", "COMPLETED:20240105T080000Z\r\n"},
      {"PERCENT-COMPLETE:100", "1", "PERCENT-COMPLETE:100\r\nSTATUS:COMPLETED\r\n"},
      {"STATUS:NEEDS-ACTION", "0", "STATUS:NEEDS-ACTION\r\n"},
      {"STATUS:IN-PROCESS\nPERCENT-COMPLETE:50", "0", "PERCENT-COMPLETE:50\r\nSTATUS:IN-PROCESS\r\n"},
  };
  const auto tasks = sandbox_.Open("/Tasks");
  int made = 0;
  for (const auto& [lines, complete, generated] : cases) {
    // A fresh UID for each case makes every import a creation, so no status or date can carry over
    // from an earlier case.
    const std::string uid = Concat("made-", std::to_string(++made));
    const ImportResult stored =
        ProcessStoreTasksFromVCALENDAR(*tasks, Calendar(Todo(Concat("UID:", uid, "\n", lines, "\nSUMMARY:s"))));
    ASSERT_EQ(stored.Outcome, ImportOutcome::Created) << lines;
    const IndexItem item = Stored(stored.ItemID);
    ExpectFields(item, {{"PR_BNP_Complete", std::string(complete)}}, lines);
    const std::string text = GenerateVToDoFromStoreItemProps(item);
    EXPECT_THAT(text, HasSubstr(generated)) << lines;
    EXPECT_THAT(text, HasSubstr(Concat("UID:", uid, "\r\n")));
    // The colon matters: STATUS:COMPLETED does not contain "COMPLETED:", so this compares the
    // completion date alone. A task that is done without a date must not be given one.
    EXPECT_EQ(Contains(text, "COMPLETED:"), Contains(lines, "COMPLETED:")) << lines;
  }
}

TEST_F(CalendarTest, FreeBusyFollowsExceptionsAndSummerTime) {
  Import(Concat(kNewYork, kSeries));
  // COUNT=5 covers 26 February to 25 March, and the excluded 4 March still uses up one of the
  // five. The first period is cut at the requested start, 02:30. The occurrence of 18 March
  // appears at its new time, 08:00 on the 19th, which is 12:00 UTC, and from 12 March on the hours
  // follow summer time.
  EXPECT_EQ(Busy("20240227T023000", "20240601"),
            "20240227T023000Z/20240227T030000Z,20240312T010000Z/20240312T020000Z,"
            "20240319T120000Z/20240319T123000Z,20240326T010000Z/20240326T020000Z");

  Import(Concat(Event("DTSTART:20240701T091500Z\nDURATION:PT1H\nX-MICROSOFT-CDO-BUSYSTATUS:TENTATIVE"),
                Event("DTSTART:20240701T100000Z\nDURATION:PT1H"),
                Event("DTSTART:20240701T080000Z\nDURATION:PT9H\nTRANSP:TRANSPARENT"),
                Event("DTSTART:20240701T080000Z\nDURATION:PT9H\nSTATUS:CANCELLED")));
  // Six half hours from 08:30. The tentative hour from 09:15 marks the slots at 09:00 and 09:30
  // with 1, and the busy hour marks 10:00 and 10:30 with 2, which wins where both overlap. The
  // transparent and cancelled events leave no trace. As periods, the two overlapping hours merge
  // into one.
  EXPECT_EQ(Busy("20240701T083000", "20240701T113000", FreeBusyFormat::HalfHourDigits), "011220");
  EXPECT_EQ(Busy("20240701", "20240702"), "20240701T091500Z/20240701T110000Z");
  EXPECT_EQ(GetFreeBusy("po", "al", Now(), FILETIME_AddSeconds(Now(), 3600), FreeBusyFormat::HalfHourDigits), "00");
}

TEST_F(CalendarTest, FreeBusyExpandsEachKindOfRule) {
  // Some of the rules behind these dates: a month without a 31st is skipped, not shortened; -1
  // finds 29 February; UNTIL includes its own moment, so 29 January counts; an excluded date still
  // uses up its share of COUNT, which leaves just 2 January from the daily rule.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"20240131T100000Z\nRRULE:FREQ=MONTHLY", "0131 0331"},
      {"20240131T100000Z\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-1;COUNT=2", "0131 0229"},
      {"20231229T100000Z\nRRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", "0131 0229 0329"},
      {"20240109T100000Z\nRRULE:FREQ=MONTHLY;INTERVAL=2;BYDAY=2TU", "0109 0312"},
      {"20240105T100000Z\nRRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,FR;UNTIL=20240129T100000Z", "0105 0115 0119 0129"},
      {"20231230T100000\nRRULE:FREQ=DAILY;INTERVAL=3;COUNT=3\nEXDATE;VALUE=DATE:20240105", "0102"},
      {"20240110T100000Z\nRRULE:FREQ=DAILY;COUNT=1\nRDATE:20240115T100000Z,20240120T100000Z/20240120T120000Z",
       "0110 0115 0120"},
      {"20231210T100000Z\nRDATE:20240115T100000Z,20240301T100000Z", "0115 0301"},  // no rule, and a first date before
      {"20000229T100000Z\nRRULE:FREQ=YEARLY", "0229"},
      {"19650310\nRRULE:FREQ=YEARLY", "0309"},  // midnight in Berlin
  };
  for (const auto& [lines, days] : cases) {
    Import(Event(Concat("UID:one\nDURATION:", lines.starts_with("1965") ? "P1D" : "PT1H", "\nDTSTART:", lines)));
    const std::string periods = Busy("20240101", "20240401");
    std::vector<std::string_view> found = SplitDelimitedString(periods, ',');
    // Characters 4 to 7 of a period are its month and day: 20240131T100000Z gives 0131. The views
    // point into the periods string, which therefore has to outlive them.
    for (std::string_view& period : found) period = period.substr(4, 4);
    EXPECT_EQ(stringVectorJoin(found, " "), days) << lines;
  }
}

}  // namespace
}  // namespace ombrelin
