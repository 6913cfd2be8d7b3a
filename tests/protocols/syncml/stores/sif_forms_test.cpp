/*
 * Checks the conversion between Funambol's SIF XML and the calendar text kept in the store. Most
 * tests send a SIF item into a sandboxed mailbox, read the stored calendar text and single
 * properties back, and some turn that text into SIF again to compare both directions. The result
 * code tells what happened: 1 for a new item, 2 for a replaced one, 0 when nothing was stored.
 */
#include "protocols/syncml/stores/sif_forms.h"

#include <gmock/gmock.h>

#include "foundation/xml_document.h"
#include "store/items/item_values.h"
#include "support/item_sandbox.h"

namespace ombrelin {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

const DeviceIdentity kJo{"po", "jo", "phone"};

class SifFormsTest : public testing::Test {
 protected:
  // Opens the folder anew for each call, so it sees what was really stored. A missing item gives a
  // text of its own, which keeps it apart from an item without calendar text.
  std::string CalendarText(std::string_view folder, std::string_view id) const {
    const auto opened = sandbox_.Open(folder);
    if (!opened || !opened->SelectItem(id)) return "no such item";
    const auto text = opened->GetProperty("PR_BNP_vCalendar");
    return text ? PropertyAsText(*text) : "";
  }

  // Reads one property of the item, which is stored beside the calendar text; tests use it to see
  // that both say the same.
  std::string Row(std::string_view folder, std::string_view id, std::string_view property) const {
    const auto opened = sandbox_.Open(folder);
    if (!opened || !opened->SelectItem(id)) return "no such item";
    const auto value = opened->GetProperty(property);
    return value ? PropertyAsText(*value) : "";
  }

  // An empty folder gives 0, because the first find already fails and the loop body never runs.
  size_t ItemCount(std::string_view folder) const {
    size_t count = 0;
    const auto opened = sandbox_.Open(folder);
    for (bool found = opened->FindFirstItem(); found; found = opened->FindNextItem()) ++count;
    return count;
  }

  ItemSandbox sandbox_;
};

// The subject holds a bare & and an unclosed <review>, which strict XML would reject but which
// must be taken as text. The second attendee has an empty address and must leave no trace.
TEST_F(SifFormsTest, AnAppointmentGoesIntoTheStoreAndComesBackTheSame) {
  const auto stored = SyncMLServer_CreateStoreItemFromFunambolEvent(
      kJo, "/Calendar", "",
      R"(<appointment><AllDayEvent>0</AllDayEvent><Start>20250303T090000Z</Start>)"
      R"(<End>20250303T100000Z</End><Subject>Zoë & Co <review></Subject>)"
      R"(<Location>Room 1</Location><Body>first line
second line</Body><ReminderSet>1</ReminderSet><ReminderMinutesBeforeStart>15</ReminderMinutesBeforeStart>)"
      R"(<Sensitivity>2</Sensitivity><BusyStatus>2</BusyStatus><Attendees><Attendee>)"
      R"(<AttendeeEmail>al@example.test</AttendeeEmail></Attendee><Attendee><AttendeeEmail/>)"
      R"(</Attendee></Attendees><IsRecurring>1</IsRecurring><RecurrenceType>1</RecurrenceType>)"
      R"(<Interval>2</Interval><DayOfWeekMask>2</DayOfWeekMask><NoEndDate>1</NoEndDate>)"
      R"(</appointment>)");
  ASSERT_EQ(stored.Result, 1);
  EXPECT_THAT(stored.ItemID, testing::EndsWith(".CAL"));
  EXPECT_NE(stored.ModifiedDate, 0u);
  const std::string text = CalendarText("/Calendar", stored.ItemID);
  // Values are translated, not copied: sensitivity 2 becomes PRIVATE, recurrence type 1 WEEKLY,
  // day mask 2 MO, and 15 minutes -PT15M. Text with non-ASCII characters or line breaks is
  // quoted-printable, so ë is written as its UTF-8 bytes =C3=AB.
  EXPECT_THAT(text, AllOf(HasSubstr("\r\nUID:" + stored.ItemID + "\r\n"), HasSubstr("\r\nCLASS:PRIVATE\r\n"),
                          HasSubstr("\r\nDTSTART:20250303T090000Z\r\n"), HasSubstr("TRIGGER:-PT15M\r\n"),
                          HasSubstr("SUMMARY;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Zo=C3=AB & Co <review>\r\n"),
                          HasSubstr("DESCRIPTION;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:first line=0D=0Asecond line"),
                          HasSubstr("ATTENDEE;CN=\"al@example.test\";ROLE=REQ-PARTICIPANT;RSVP=TRUE:MAILTO:"
                                    "al@example.test\r\n"),
                          HasSubstr("\r\nRRULE:FREQ=WEEKLY"), HasSubstr("INTERVAL=2"), HasSubstr("BYDAY=MO")));
  // The attendee without an address would show up here as a second entry.
  EXPECT_EQ(Row("/Calendar", stored.ItemID, "PR_ATTENDEE"), "al@example.test");
  EXPECT_EQ(Row("/Calendar", stored.ItemID, "PR_SENSITIVITY"), "2");

  const auto sif = FormatVCalendarToFunambol(text, "1.0", "phone");
  ASSERT_TRUE(sif);
  const auto document = XmlDocument::Parse(*sif);
  ASSERT_TRUE(document);
  const XmlNode appointment = document->Root();
  EXPECT_EQ(appointment.ChildText("Subject"), "Zoë & Co <review>");
  // The body was sent with a bare line feed; the store writes each break as =0D=0A, so it returns
  // as CR LF.
  EXPECT_EQ(appointment.ChildText("Body"), "first line\r\nsecond line");
  EXPECT_EQ(appointment.ChildText("Sensitivity"), "2");
  EXPECT_EQ(appointment.ChildText("ReminderMinutesBeforeStart"), "15");
  EXPECT_EQ(appointment.ChildText("RecurrenceType"), "1");
  EXPECT_EQ(appointment.ChildText("Interval"), "2");
  EXPECT_EQ(appointment.ChildText("NoEndDate"), "1");

  // Sent again under its id, it replaces the item.
  const auto again = SyncMLServer_CreateStoreItemFromFunambolEvent(
      kJo, "/Calendar", stored.ItemID, "<appointment><Subject>renamed</Subject></appointment>");
  EXPECT_EQ(again.Result, 2);
  // The count proves that the second call did not add an item beside the first.
  EXPECT_EQ(ItemCount("/Calendar"), 1u);
  EXPECT_THAT(CalendarText("/Calendar", stored.ItemID), HasSubstr("\r\nSUMMARY:renamed\r\n"));
}

// SIF names the last day of the event, while the calendar text gives the end as the first moment
// after it, so the same day twice, 3 March, yields a DTEND of 4 March.
TEST_F(SifFormsTest, AnAllDayEventEndsAtTheNextMidnight) {
  const auto stored = SyncMLServer_CreateStoreItemFromFunambolEvent(
      kJo, "/Calendar", "",
      "<appointment><AllDayEvent>1</AllDayEvent><Start>2025-03-03</Start><End>2025-03-03</End></appointment>");
  ASSERT_EQ(stored.Result, 1);
  EXPECT_THAT(CalendarText("/Calendar", stored.ItemID),
              AllOf(HasSubstr("\r\nDTSTART:20250303\r\n"), HasSubstr("\r\nDTEND:20250304\r\n"),
                    HasSubstr("X-MICROSOFT-CDO-ALLDAYEVENT:TRUE\r\n")));
}

TEST_F(SifFormsTest, WhatIsNotAnItemOfItsKindLeavesNothingBehind) {
  // In turn, a root of another kind, an appointment whose end tag is missing, and no text at all.
  for (const std::string_view sif : {"<task><Subject>x</Subject></task>", "<appointment><Subject>x</Subject>", ""}) {
    EXPECT_EQ(SyncMLServer_CreateStoreItemFromFunambolEvent(kJo, "/Calendar", "", sif).Result, 0) << sif;
  }
  EXPECT_EQ(SyncMLServer_CreateStoreItemFromFunambolEvent(kJo, "/Missing", "", "<appointment/>").Result, 0);
  // Counted only after every refused call, so an item that was created and then left behind half
  // filled would show.
  EXPECT_EQ(ItemCount("/Calendar"), 0u);
}

TEST_F(SifFormsTest, EventsBecomeOneAppointmentEach) {
  // The first event runs from midnight to midnight without times, which makes it an all-day one.
  // Its alarm at 23:00 on the day before lies 60 minutes ahead of the start; the second states its
  // lead directly, 1 h 30 min, or 90 minutes.
  constexpr std::string_view kText =
      "BEGIN:VCALENDAR\r\nVERSION:1.0\r\n"
      "BEGIN:VEVENT\r\nDTSTART:20250303\r\nDTEND:20250304\r\nSUMMARY:a day\r\n"
      "AALARM:20250302T230000;;;\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nDTSTART:20250305T100000\r\nDTEND:20250305T110000\r\nCLASS:CONFIDENTIAL\r\n"
      "BEGIN:VALARM\r\nTRIGGER:-PT1H30M\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  const auto sif = FormatVCalendarToFunambol(kText, "1.0", "phone");
  ASSERT_TRUE(sif);
  // Two events give two elements side by side, which is no XML document until a common root is put
  // around them.
  const auto document = XmlDocument::Parse("<all>" + *sif + "</all>");
  ASSERT_TRUE(document);
  const auto appointments = document->Root().Children("appointment");
  ASSERT_EQ(appointments.size(), 2u);
  EXPECT_EQ(appointments[0].ChildText("AllDayEvent"), "1");
  EXPECT_EQ(appointments[0].ChildText("ReminderMinutesBeforeStart"), "60");
  // The element is there but empty; a missing one would give no value at all. BusyStatus and
  // IsRecurring below likewise appear although the event says nothing of them.
  EXPECT_EQ(appointments[0].ChildText("Location"), "");
  EXPECT_EQ(appointments[0].ChildText("BusyStatus"), "2");
  EXPECT_EQ(appointments[0].ChildText("IsRecurring"), "0");
  EXPECT_EQ(appointments[1].ChildText("AllDayEvent"), "0");
  EXPECT_EQ(appointments[1].ChildText("ReminderMinutesBeforeStart"), "90");
  EXPECT_EQ(appointments[1].ChildText("Sensitivity"), "3");
  // Empty calendar text gives no value, not an empty string.
  EXPECT_FALSE(FormatVCalendarToFunambol("", "1.0", "phone"));
}

TEST_F(SifFormsTest, TasksAgreeOnImportanceAndDatesBothWays) {
  const auto stored = SyncMLServer_CreateStoreItemFromFunambolTask(
      kJo, "/Tasks", "",
      "<task><Subject>call\nSTATUS:COMPLETED</Subject><Importance>2</Importance><StartDate></StartDate>"
      "<DueDate>20250310</DueDate><PercentComplete>50</PercentComplete><Categories>Business</Categories></task>");
  ASSERT_EQ(stored.Result, 1);
  EXPECT_THAT(stored.ItemID, testing::EndsWith(".TSK"));
  const std::string text = CalendarText("/Tasks", stored.ItemID);
  // The subject has a line break followed by STATUS:COMPLETED. Written as it is, it would become a
  // property line and mark the task as done; quoted-printable keeps it inside the summary. The
  // empty start date is filled from the due date, 10 March.
  EXPECT_THAT(text, AllOf(HasSubstr("\r\nPRIORITY:1\r\n"), HasSubstr("\r\nDTSTART:20250310\r\n"),
                          HasSubstr("\r\nDUE:20250310\r\n"), HasSubstr("\r\nPERCENT-COMPLETE:50\r\n"),
                          Not(HasSubstr("\r\nSTATUS:")), HasSubstr("SUMMARY;ENCODING=QUOTED-PRINTABLE")));
  // The scales run in opposite directions: SIF importance 2 is priority 1, and 1 is priority 5.
  // The property holds the 1 of the priority, not the 2 that was sent.
  EXPECT_EQ(Row("/Tasks", stored.ItemID, "PR_IMPORTANCE"), "1");
  EXPECT_EQ(Row("/Tasks", stored.ItemID, "PR_BNP_StartDate"), Row("/Tasks", stored.ItemID, "PR_BNP_DueDate"));

  const auto normal = SyncMLServer_CreateStoreItemFromFunambolTask(
      kJo, "/Tasks", "", "<task><Subject>x</Subject><Importance>1</Importance><Status>2</Status></task>");
  const std::string normal_text = CalendarText("/Tasks", normal.ItemID);
  EXPECT_THAT(normal_text, AllOf(HasSubstr("\r\nPRIORITY:5\r\n"), HasSubstr("\r\nSTATUS:COMPLETED\r\n")));

  // Goes back from the stored text of the second task: priority 5 returns as importance 1.
  // Complete was never sent and follows from the completed status.
  const auto sif = FormatVTODOToFunambol(normal_text, "1.0", "phone");
  ASSERT_TRUE(sif);
  const auto document = XmlDocument::Parse(*sif);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->Root().ChildText("Importance"), "1");
  EXPECT_EQ(document->Root().ChildText("Status"), "2");
  EXPECT_EQ(document->Root().ChildText("Complete"), "1");
  EXPECT_EQ(document->Root().ChildText("Folder"), "DEFAULT_FOLDER");
}

}  // namespace
}  // namespace ombrelin
