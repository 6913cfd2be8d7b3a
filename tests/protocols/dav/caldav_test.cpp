/*
 * Drives calendar uploads against a sandboxed store and mail spool, then reads back what a client
 * or an attendee would see. An upload passes through ProcessUploadedAppointment, which decides
 * between creating, replacing, refusing and reporting a conflict, and which spools an invitation
 * when the user organises the meeting and something relevant changed. The later tests cover the
 * steps around it: entity tags, the invitation mail, the calendar text sent to clients, and the
 * comparison that tells whether attendees need to hear of a change. The fixture tests share the
 * sandbox's files, so the order of uploads within a test matters.
 */
#include <gmock/gmock.h>

#include "foundation/dates.h"
#include "foundation/xml_document.h"
#include "own_folder_put.h"
#include "platform/file_system.h"
#include "protocols/dav/caldav/calendar_text.h"
#include "protocols/dav/caldav/dav_query.h"
#include "protocols/dav/caldav/item_versions.h"
#include "protocols/dav/caldav/meeting_invitation.h"
#include "protocols/dav/caldav/uploaded_appointment.h"
#include "protocols/dav/properties/dav_namespaces.h"
#include "store/items/calendar/item_from_calendar.h"
#include "store/items/item_values.h"
#include "store/items/store_provider.h"
#include "support/item_sandbox.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;
using testing::Not;

// Only the start and the attendee lines vary; the end stays at 11:00 UTC and jo organises. By
// default jo has accepted and al is the one other attendee. Passing an empty attendee list gives
// an appointment that nobody needs to be mailed about.
std::string Meeting(std::string_view start, std::string_view attendees =
                                                "ATTENDEE;PARTSTAT=ACCEPTED:mailto:jo@example.test\n"
                                                "ATTENDEE;CN=Al:MAILTO:al@example.test\n") {
  return WithCrLf(
      Concat("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Test//EN\nBEGIN:VEVENT\nUID:meet-1\nDTSTAMP:20240101T000000Z\n",
             "DTSTART:", start, "\nDTEND:20240301T110000Z\nSUMMARY:Plans\nORGANIZER:mailto:jo@example.test\n",
             attendees, "END:VEVENT\nEND:VCALENDAR\n"));
}

// The connector root points into the sandbox, so invitations land in files that Spooled can read.
// The inbound message folder is made before any upload runs.
class CalDAVItems : public testing::Test {
 protected:
  CalDAVItems() {
    sandbox_.Configure(Concat("Connectors.\"Connector Root Directory\" = \"", sandbox_.Path("Queues"), "\"\n"));
    CreateDirectories(sandbox_.Path("Queues/SF/Inbound/Messages"));
  }

  /// A PUT by jo to one of jo's folders.
  MESSAGECOMMANDPACK Put(std::string body, std::string_view headers = {}) const {
    return OwnFolderPut("/dav/calendars/user/jo@po/Calendar/x.ics", "Calendar", std::move(body), headers);
  }

  /// The messages in the spool, oldest first.
  std::vector<std::string> Spooled() const {
    // A spooled message is two files of one name: the envelope in Inbound and the mail text in
    // Messages below it. They are joined into one string, so a test can look for recipients and
    // headers alike. A listing that fails counts as no mail.
    std::vector<std::string> messages;
    for (const std::string& name :
         ListNames(sandbox_.Path("Queues/SF/Inbound"), "*.MAI", EntryKind::Files).value_or({})) {
      messages.push_back(sandbox_.Read(Concat("Queues/SF/Inbound/", name)) + "\n--\n" +
                         sandbox_.Read(Concat("Queues/SF/Inbound/Messages/", name)));
    }
    return messages;
  }

  ItemSandbox sandbox_;
};

TEST_F(CalDAVItems, AMeetingIsMailedToTheOtherAttendeesOnlyWhenNewOrChanged) {
  const UploadResult created = ProcessUploadedAppointment(Put(Meeting("20240301T100000Z")), "meet-1.ics");
  ASSERT_EQ(created.Outcome, UploadOutcome::Created);
  EXPECT_THAT(created.ItemID, testing::EndsWith(".CAL"));
  auto mail = Spooled();
  ASSERT_EQ(mail.size(), 1U);
  // The envelope names al alone, because jo is the user who uploads and needs no invitation to a
  // meeting of their own.
  EXPECT_THAT(mail[0], HasSubstr("Recipients=[SMTP:al@example.test]\r\n"));
  EXPECT_THAT(mail[0], HasSubstr("From: jo@example.test\r\nTo: al@example.test\r\nSubject: Plans\r\n"));
  EXPECT_THAT(mail[0], HasSubstr("method=REQUEST; name=\"invite.ics\""));
  // The upload has no METHOD line; it is put in directly after BEGIN:VCALENDAR to make the mailed
  // copy a request.
  EXPECT_THAT(mail[0], HasSubstr("BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\nVERSION:2.0"));

  // The same again, under its UID's name or its id: nothing to tell.
  EXPECT_EQ(ProcessUploadedAppointment(Put(Meeting("20240301T100000Z")), "meet-1.ics").Outcome,
            UploadOutcome::Replaced);
  const UploadResult same = ProcessUploadedAppointment(Put(Meeting("20240301T100000Z")), created.ItemID);
  EXPECT_EQ(same.ItemID, created.ItemID);
  EXPECT_EQ(Spooled().size(), 1U);

  // Starting at 09:30 instead of 10:00 is a change attendees must hear of, so the spool grows from
  // one message to two.
  EXPECT_EQ(ProcessUploadedAppointment(Put(Meeting("20240301T093000Z")), "meet-1.ics").Outcome,
            UploadOutcome::Replaced);
  EXPECT_EQ(Spooled().size(), 2U);
  // The calendar is opened after the uploads, and the stored text must carry the new start.
  const auto calendar = ItemSandbox::Open("Calendar");
  ASSERT_TRUE(calendar->SelectItem(created.ItemID));
  EXPECT_THAT(StoreItem_GetText(calendar->CurrentItem(), "PR_BNP_vCalendar_UNICODE").value_or(""),
              HasSubstr("DTSTART:20240301T093000Z"));
}

TEST_F(CalDAVItems, AUIDNamesOneItemYetOneThatSharesItStaysEditable) {
  // Without attendees no invitation is involved, and the test is about identity alone.
  const std::string text = Meeting("20240301T100000Z", "");
  // The third argument gives the new item the name by which the conflict below reports it; the
  // first test leaves it out and gets an id ending in .CAL.
  ASSERT_EQ(ProcessUploadedAppointment(Put(text), "first.ics", "first.ics").Outcome, UploadOutcome::Created);
  const UploadResult taken = ProcessUploadedAppointment(Put(text), "second.ics", "second.ics");
  EXPECT_EQ(taken.Outcome, UploadOutcome::Conflict);
  EXPECT_THAT(taken.Holder, testing::EndsWith("/first.ics"));

  // Another protocol may have made a second item of the UID: each is still edited under its own name.
  const std::string other = GetAppointmentID();
  {
    const auto calendar = ItemSandbox::Open("Calendar", StoreKind::Calendar);
    // The index lock is held from CreateItem to CommitItem. The inner scope then releases it and
    // closes the calendar before the uploads below work on the same folder.
    const StoreIndexLock lock(*calendar);
    ASSERT_TRUE(calendar->CreateItem(other));
    SetStoreItemPropsFromVCALENDAR(calendar->EditItem(), text);
    ASSERT_TRUE(calendar->CommitItem());
  }
  // Both items now hold the UID meet-1. An upload that names an existing item replaces that one,
  // although the other item has the same UID.
  EXPECT_EQ(ProcessUploadedAppointment(Put(Meeting("20240301T090000Z", "")), other).Outcome, UploadOutcome::Replaced);
  EXPECT_EQ(ProcessUploadedAppointment(Put(text), "first.ics").Outcome, UploadOutcome::Replaced);
}

TEST_F(CalDAVItems, NoMailForAnotherOrganiserOrWithSchedulingOff) {
  // Al is the organiser here, so jo's server has no business inviting anyone, even though the
  // meeting is new and has two attendees.
  const std::string by_al = StringReplaceAll(Meeting("20240301T100000Z"), "ORGANIZER:mailto:jo", "ORGANIZER:mailto:al");
  EXPECT_EQ(ProcessUploadedAppointment(Put(by_al), "").Outcome, UploadOutcome::Created);
  EXPECT_TRUE(Spooled().empty());

  // The spool folder is named again beside the switch, so that an empty spool below results from
  // scheduling being off.
  sandbox_.Configure(Concat("Connectors.\"Connector Root Directory\" = \"", sandbox_.Path("Queues"),
                            "\"\n[Services.HTTPMail]\n\"Allow EMail Scheduling\" = 0\n"));
  // A new UID makes this a second, separate meeting. With meet-1 it would meet the item stored
  // above and not count as created.
  EXPECT_EQ(
      ProcessUploadedAppointment(Put(StringReplaceAll(Meeting("20240301T100000Z"), "meet-1", "meet-2")), "").Outcome,
      UploadOutcome::Created);
  EXPECT_TRUE(Spooled().empty());
}

TEST_F(CalDAVItems, AnOlderEntityTagChangesNothing) {
  const UploadResult first = ProcessUploadedAppointment(Put(Meeting("20240301T100000Z", "")), "");
  ASSERT_EQ(first.Outcome, UploadOutcome::Created);
  // A tag is made of the item's id and its stamp, so it stops matching as soon as a replacement
  // changes the stamp.
  const std::string tag = GetFormattedETag(first.ItemID, first.Stamp);
  const UploadResult second =
      ProcessUploadedAppointment(Put(Meeting("20240301T090000Z", ""), Concat("If-Match: ", tag, "\r\n")), first.ItemID);
  ASSERT_EQ(second.Outcome, UploadOutcome::Replaced);
  // The loop below relies on this: with equal stamps the first tag would still match and nothing
  // would be refused.
  ASSERT_NE(second.Stamp, first.Stamp);

  // One tag has the right id with an outdated stamp, the other belongs to a different item.
  for (const std::string& stale : {tag, std::string("\"other.CAL-1\"")}) {
    const auto refused = ProcessUploadedAppointment(
        Put(Meeting("20240301T080000Z", ""), Concat("If-Match: ", stale, "\r\n")), first.ItemID);
    EXPECT_EQ(refused.Outcome, UploadOutcome::Refused) << stale;
  }
  const auto calendar = ItemSandbox::Open("Calendar");
  ASSERT_TRUE(calendar->SelectItem(first.ItemID));
  // The tag still has the second upload's stamp, so the refused uploads did not touch the item.
  EXPECT_EQ(GetCurrentItemETag(*calendar), GetFormattedETag(first.ItemID, second.Stamp));
  // A star holds for whatever version the selected item has.
  EXPECT_TRUE(IfMatchHolds(Put("", "If-Match: *\r\n"), *calendar));
}

TEST_F(CalDAVItems, TheSenderOfAnInvitationIsOneOfTheLoginsAddresses) {
  const MESSAGECOMMANDPACK command = Put("");
  ASSERT_TRUE(SendMeetingInvitation(command, "eve@other.test", "al@example.test; bob@x.test\r\nBcc: e@vil.test",
                                    "Hi\r\nBcc: e@vil.test", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", "DAV"));
  // A list of nothing but separators holds no recipient, so the call fails and the spool stays at
  // one message.
  EXPECT_FALSE(SendMeetingInvitation(command, "jo@example.test", " ; ", "Hi", "", "DAV"));
  const auto mail = Spooled();
  ASSERT_EQ(mail.size(), 1U);
  EXPECT_THAT(mail[0], HasSubstr("Sender=[SMTP:jo@example.test]\r\n"));
  EXPECT_THAT(mail[0], HasSubstr("\r\nFrom: jo@example.test\r\n"));
  EXPECT_THAT(mail[0], HasSubstr("Subject: HiBcc: e@vil.test\r\n"));
  EXPECT_THAT(mail[0], Not(HasSubstr("\r\nBcc:")));
  EXPECT_THAT(mail[0], HasSubstr("Received: from ([127.0.0.1]) with Tessaroute DAV; "));
}

TEST_F(CalDAVItems, CalendarTextIsTheStoredOneOrMadeFromTheProperties) {
  const std::string zone = "BEGIN:VTIMEZONE\r\nTZID:Berlin\r\nEND:VTIMEZONE\r\n";
  // The attendee slot carries a description line here, and the time zone is set in front of the
  // event.
  const std::string stored =
      StringReplaceAll(Meeting("20240301T100000Z", "DESCRIPTION:a\x01b \xff\n"), "BEGIN:VEVENT", zone + "BEGIN:VEVENT");
  const UploadResult uploaded = ProcessUploadedAppointment(Put(stored), "");
  ASSERT_EQ(uploaded.Outcome, UploadOutcome::Created);

  auto calendar = ItemSandbox::Open("Calendar");
  ASSERT_TRUE(calendar->SelectItem(uploaded.ItemID));
  const auto text = ReturnVCALENDARProp(calendar->CurrentItem(), ObjectClass::Appointment, true);
  ASSERT_TRUE(text);
  EXPECT_THAT(*text, HasSubstr("UID:meet-1"));
  EXPECT_THAT(*text, Not(HasSubstr("\x01")));
  // This byte cannot occur in UTF-8, so it must not reach a client that reads the text as such.
  EXPECT_THAT(*text, Not(HasSubstr("\xff")));

  // A zone that two items share is sent once.
  std::string zones, components;
  // Both calls add to the same two strings. Reading one item twice stands for two items with one
  // zone: the zone text must be there once, while the components collect.
  StoreItem_GetAppointmentData(calendar->CurrentItem(), zones, components, ObjectClass::Appointment, true);
  StoreItem_GetAppointmentData(calendar->CurrentItem(), zones, components, ObjectClass::Appointment, true);
  EXPECT_EQ(zones, zone);
  // Position 0 means that the envelope opens the text, with the server's own product id and not
  // that of the upload.
  EXPECT_EQ(CalendarEnvelope(zones, components).find("BEGIN:VCALENDAR\r\nPRODID:-//Tessaroute Calendar V1.1//EN"), 0U);

  // An appointment that another service made from its properties alone.
  ASSERT_TRUE(calendar->CreateItem("BARE.CAL"));
  // These properties are set without any calendar text, so there is no stored text to return.
  calendar->SetProperty("PR_SUBJECT", "Bare");
  calendar->SetProperty("PR_START_DATE", *ConvertVCALTimetoFILETIME("20240305T100000Z"));
  calendar->SetProperty("PR_END_DATE", *ConvertVCALTimetoFILETIME("20240305T110000Z"));
  ASSERT_TRUE(calendar->CommitItem());
  const auto made = ReturnVCALENDARProp(calendar->CurrentItem(), ObjectClass::Appointment, true);
  ASSERT_TRUE(made);
  EXPECT_THAT(*made, HasSubstr("BEGIN:VEVENT"));
  EXPECT_THAT(*made, HasSubstr("SUMMARY:Bare"));
  // The start went in as a file time and comes back as the same UTC time.
  EXPECT_THAT(*made, HasSubstr("DTSTART:20240305T100000Z"));
}

// Only changes that matter to others count: the times, the recurrence, who attends, and the user's
// own answer.
TEST(CompareAppointments, TellsWhatAttendeesMustHearOf) {
  const AppointmentDeltaProps base = GetAppointmentDeltaProps(Meeting("20240301T100000Z"));
  ASSERT_EQ(base.Attendees.size(), 2U);
  // The mailto prefix is dropped in either case, and what stood before the address is kept apart
  // as attributes.
  EXPECT_EQ(base.Attendees[1].Address, "al@example.test");
  EXPECT_EQ(base.Attendees[1].Attributes, "CN=Al");

  struct Case {
    std::string Calendar;
    bool Changed;
  };
  // One second's difference in the start is already a change. Jo's answer is compared regardless
  // of case, so accepted in small letters is no change but DECLINED is. Al's new display name does
  // not count, whereas dropping al from the list does, and so does a new recurrence rule.
  const Case cases[] = {
      {Meeting("20240301T100000Z"), false},
      {Meeting("20240301T100001Z"), true},
      {StringReplaceAll(Meeting("20240301T100000Z"), "PARTSTAT=ACCEPTED", "partstat=accepted"), false},
      {StringReplaceAll(Meeting("20240301T100000Z"), "PARTSTAT=ACCEPTED", "PARTSTAT=DECLINED"), true},
      {StringReplaceAll(Meeting("20240301T100000Z"), "CN=Al", "CN=Alan"), false},  // not the user's own entry
      {Meeting("20240301T100000Z", "ATTENDEE:mailto:jo@example.test\n"), true},
      {StringReplaceAll(Meeting("20240301T100000Z"), "SUMMARY:", "RRULE:FREQ=DAILY\nSUMMARY:"), true},
  };
  for (const Case& test : cases) {
    // The user's address is given in other letter case than in the calendar and must still find
    // jo's entry, or the DECLINED case would pass unnoticed.
    EXPECT_EQ(CompareAppointments(base, GetAppointmentDeltaProps(test.Calendar), "JO@example.test"), test.Changed)
        << test.Calendar;
  }
}

// The id runs from the opening quote to the last dash, so AB-CD.CAL-1234 keeps the dash inside its
// name. A dash in first place does not end an id. Where no stamp is cut off, the text comes back
// with its closing quote, and a tag without an opening quote gives nothing.
TEST(GetEntityFileName, TakesTheIdOutOfATag) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"If-Match: \"AB-CD.CAL-1234\"\r\n", "AB-CD.CAL"},
      {"If-Match: \"-12\"\r\n", "-12\""},
      {"If-Match: \"X.VCF\"\r\n", "X.VCF\""},
      {"If-Match: X.VCF-1\r\n", ""},
      {"", ""},
  };
  for (const auto& [header, id] : cases) {
    MESSAGECOMMANDPACK command;
    command.Headers = Concat("DELETE /a HTTP/1.1\r\n", header, "\r\n");
    EXPECT_EQ(GetEntityFileName(command), id) << header;
  }
}

}  // namespace
}  // namespace ombrelin
