/*
 * Runs the audit log, the login location records and the system messages file in a sandboxed
 * account tree, then reads back the files they leave. One call can reach several outputs: a grave
 * audit entry also becomes a system message, and a login from a new place leaves a record, a
 * message and a queued mail. The fixture's clock stands still, so expected lines can be built with
 * the current time after the call. The last test stands outside the fixture because it needs other
 * settings and real threads.
 */
#include <thread>

#include <gmock/gmock.h>

#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "foundation/xml_document.h"
#include "http/logs/audit_log.h"
#include "http/logs/log_file.h"
#include "http/logs/login_locations.h"
#include "http/logs/system_messages.h"
#include "platform/file_system.h"
#include "support/account_sandbox.h"

namespace ombrelin {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::SizeIs;

constexpr std::string_view kMessagesPath = "Config/Messages/Messages.xml";

class AuditRecords : public testing::Test {
 protected:
  // The queue folder lies under the connector root named in the sandbox settings, which is where
  // the login test looks for its notices.
  AuditRecords() {
    CreateDirectories(sandbox_.Path("Postoffices/po/MAILROOT"));
    CreateDirectories(sandbox_.Path("Queues/SF/Inbound/Messages"));
  }

  // The folder is joined to the file name as it stands, so it must end in a slash, or be empty for
  // the file at the top of the audit tree.
  std::string Audit(std::string_view folder) const {
    return sandbox_.Read(Concat("Config/Audit/", folder, "AUDIT-", LogDateText(), ".log"));
  }

  // A folder that cannot be listed counts as empty, so a test can compare the result without
  // checking first.
  std::vector<std::string> Files(std::string_view folder) const {
    return ListNames(sandbox_.Path(folder), "*", EntryKind::Files).value_or({});
  }

  // Gives the texts in file order, which is oldest first. A file that does not parse gives an
  // empty list.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    if (const auto document = XmlDocument::Parse(sandbox_.Read(kMessagesPath))) {
      for (XmlNode text : document->SelectAll("SystemMessages/Messages/SystemMessage/Message"))
        texts.push_back(text.Text());
    }
    return texts;
  }

  // Level 5 is the lowest that gets written, and the limit of eight messages is what the trimming
  // test counts against.
  AccountSandbox sandbox_{R"(
    "System Messages Enabled" = 1
    "System Messages Limit" = 8
    Auditing = {Status = 1, Level = 5, "Write Timeout" = 0}
    Providers.Authentication."Audit IPAddresses" = 1
    Connectors."Connector Root Directory" = "Queues"
    Connectors.SMTP."Bad Mail Notification Sender Address" = "postmaster@example.test"
  )"};
  FakeClock clock_;
};

TEST_F(AuditRecords, EntriesOfTheWantedLevelsGoToTheMailboxOnOneLine) {
  WriteAuditEntry({.Postoffice = "po", .User = "jo", .Text = "minor", .Level = 4});
  // "jo@po" names the same mailbox as "jo" in po, so the entry lands in po/jo. The carriage return
  // and the line feed each become a space, hence two between a and b.
  WriteAuditEntry({.Postoffice = "po", .User = "jo@po", .Text = "a\r\nb", .ClientAddress = "192.0.2.1", .Level = 5});
  EXPECT_EQ(Audit("po/jo/"), GetTime() + "\t[6.5] a  b. Client IP: 192.0.2.1\r\n");
  EXPECT_THAT(Messages(), ElementsAre());

  // Level 5 left no system message, while level 10 leaves one.
  WriteAuditEntry({.Postoffice = "po", .User = "jo", .Text = "grave", .Level = 10});
  EXPECT_THAT(Messages(), ElementsAre("grave"));
}

TEST_F(AuditRecords, NamesFromAStrangerMakeNoFolders) {
  WriteAuditEntry({.Postoffice = "po", .User = "made-up", .Level = 5, .Category = AuditCategory::Abuse});
  WriteAuditEntry({.Postoffice = "po", .User = "a/b", .Level = 5});
  // A post office name that climbs out of the tree gets no folder, but its text is kept in the
  // file at the top. That file holds nothing else, so the two entries before it left no line
  // there.
  WriteAuditEntry({.Postoffice = "../Config", .User = "jo", .Text = "stray", .Level = 5});
  EXPECT_THAT(*ListNames(sandbox_.Path("Config/Audit"), "*", EntryKind::Directories), ElementsAre());
  EXPECT_EQ(Audit(""), GetTime() + "\t[6.5] stray\r\n");
}

TEST_F(AuditRecords, OnlyOldAuditFilesArePurged) {
  for (const char* name : {"old.log", "old.txt", "young.log"}) {
    // The ages lie two minutes either side of 7200 minutes, which is five days. Of the two files
    // past it, old.txt stays because of its extension.
    const int minutes = name[0] == 'o' ? 7202 : 7198;
    SetFileModifiedTime(sandbox_.Write(Concat("Config/Audit/po/jo/", name), "x"),
                        FILETIME_AddSeconds(Now(), -60 * minutes));
  }
  // Writing an entry is what sets off the purge, which also leaves _purge.dat behind.
  WriteAuditEntry({.Postoffice = "po", .User = "jo", .Level = 5});
  EXPECT_THAT(Files("Config/Audit/po/jo"),
              testing::UnorderedElementsAre("_purge.dat", HasSubstr("AUDIT-"), "old.txt", "young.log"));
}

TEST_F(AuditRecords, AnEntryForABusyFileEndsUpInTheEventLog) {
  auto held =
      File::Open(sandbox_.Write(Concat("Config/Audit/po/jo/AUDIT-", LogDateText(), ".log"), ""), OpenMode::Update);
  // The handle lives to the end of the test, so the lock is still held when the entry is written.
  ASSERT_TRUE(held->LockExclusively(Milliseconds(0)));
  WriteAuditEntry({.Postoffice = "po", .User = "jo", .Text = "sent", .Level = 5});
  EXPECT_EQ(Audit("po/jo/"), "");
  EXPECT_THAT(sandbox_.Output(OutputChannel::EventLog), HasSubstr(".log) to log sent. Result=32"));
}

TEST_F(AuditRecords, OnlyTheFirstLoginFromAPlaceSendsANotice) {
  // No reporting mode is set yet, so this login gives no notice and leaves no record: the file
  // read below starts with the next call.
  EXPECT_FALSE(RecordClientAccess("AU", "192.0.2.1", "po", "jo", "Login-HTTP"));
  AccountSandbox::Set(OptionScope::Postoffice, "po", "LocationReportingMode", "1");
  EXPECT_TRUE(RecordClientAccess("AU", "192.0.2.1", "po", "jo@po", "Login-HTTP"));
  // A known address gives no second notice, yet the visit is still added to its record.
  EXPECT_FALSE(RecordClientAccess("", "192.0.2.1", "po", "jo", "Login-HTTP"));
  EXPECT_FALSE(RecordClientAccess("AU", "2001:db8::1", "po", "jo", "Login-HTTP"));
  EXPECT_FALSE(RecordClientAccess("AU", "../192.0.2.9", "po", "jo", "Login-HTTP"));

  // Both entries end alike because the clock does not move. The second has no country field, since
  // its country was empty.
  const std::string rest = Concat("<a>Login-HTTP<a><t>", getTime(), "<t></entry>");
  EXPECT_EQ(sandbox_.Read("Config/Record/po/jo/192.0.2.1.log"),
            Concat("<entry><ip>192.0.2.1<ip><c>AU<c>", rest, "<entry><ip>192.0.2.1<ip>", rest));
  EXPECT_THAT(Messages(), ElementsAre("Mailbox accessed from new location: 192.0.2.1. Country= AU"));

  // A notice is a pair of files with one name: the envelope in Inbound and the mail itself in
  // Messages.
  const auto notices = Files("Queues/SF/Inbound");
  ASSERT_THAT(notices, SizeIs(1));
  EXPECT_THAT(sandbox_.Read("Queues/SF/Inbound/" + notices[0]),
              AllOf(HasSubstr("Recipients=[SF:po/jo]\r\n"), HasSubstr("Sender=[SMTP:postmaster@example.test]\r\n")));
  EXPECT_THAT(sandbox_.Read("Queues/SF/Inbound/Messages/" + notices[0]),
              AllOf(HasSubstr("\nSubject: Email account access from source: [192.0.2.1] for service: [Login-HTTP]\n"),
                    HasSubstr(".MAI@example.test>\nPrecedence: bulk\n\n---"), HasSubstr("detected as: [AU]\r\n\r\n")));
}

TEST_F(AuditRecords, InCountryModeAddressesShareARecord) {
  AccountSandbox::Set(OptionScope::Postoffice, "po", "LocationReportingMode", "2");
  EXPECT_TRUE(RecordClientAccess("AU", "192.0.2.1", "po", "jo", "Login-HTTP"));
  EXPECT_FALSE(RecordClientAccess("AU", "192.0.2.2", "po", "jo", "Login-HTTP"));
  // With no country to go by, the record falls back to the address, so this login counts as a new
  // place.
  EXPECT_TRUE(RecordClientAccess("", "192.0.2.3", "po", "jo", "Login-HTTP"));
  EXPECT_THAT(Files("Config/Record/po/jo"), ElementsAre("192.0.2.3.log", "[AU].log"));
}

TEST_F(AuditRecords, SystemMessagesKeepTheNewestAndHonourDismissals) {
  sandbox_.Write(kMessagesPath,
                 "<SystemMessages><DismissedMessageIds><int>29</int></DismissedMessageIds></SystemMessages>");
  // Nine messages and the warning make ten, so the limit of eight drops "0" and "1". The one with
  // the dismissed id 29 is not stored at all.
  for (int i = 0; i < 9; ++i) SystemMessages_Append(1, std::to_string(i), SystemMessageSeverity::Information);
  SystemMessages_Append(2, "<\xFF&", SystemMessageSeverity::Warning, "po", "jo");
  SystemMessages_Append(29, "dismissed", SystemMessageSeverity::Critical);

  EXPECT_THAT(Messages(), ElementsAre("2", "3", "4", "5", "6", "7", "8", "<&"));
  EXPECT_THAT(
      sandbox_.Read(kMessagesPath),
      EndsWith(Concat("<SystemMessage id=\"2\"><Time>", FileTimeToISOTime(Now()),
                      "</Time><Message>&lt;&amp;</Message><Severity>Warning</Severity><Postoffice>po</Postoffice>"
                      "<Mailbox>jo</Mailbox></SystemMessage></Messages></SystemMessages>")));
}

TEST(SystemMessages, NoneIsLostToAnotherWriterOrToAFileThatCannotBeRead) {
  const Sandbox sandbox("\"System Messages Enabled\" = 1");
  const auto append = [] { SystemMessages_Append(1, "text", SystemMessageSeverity::Information); };
  sandbox.Write(kMessagesPath, "<SystemMessages><Mess");
  {
    // Each jthread joins when the vector is destroyed, so all eight messages are written before
    // the fault is set up.
    std::vector<std::jthread> writers;
    for (int i = 0; i < 8; ++i) writers.emplace_back(append);
  }
  {
    // A file that cannot be opened must not be taken for a damaged or empty one and replaced. The
    // count stays at eight, and the copy set aside still holds the first broken text.
    const FileFault fault(FileOperation::Open, "/Messages.xml", FileError::AccessDenied);
    append();
  }
  EXPECT_THAT(XmlDocument::Parse(sandbox.Read(kMessagesPath)).value().SelectAll("//SystemMessage"), SizeIs(8));
  EXPECT_EQ(sandbox.Read(Concat(kMessagesPath, ".damaged")), "<SystemMessages><Mess");
}

}  // namespace
}  // namespace ombrelin
