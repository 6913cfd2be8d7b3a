/*
 * Tests the files that put a message into a queue: the message itself in the queue's Messages
 * directory and, beside that directory, a command file of the same name that says who gets it. The
 * message has to be there before its command file is written. The tests compare the command file's
 * exact lines, then check that refused or failed calls leave no command file behind.
 */
#include "formats/mime/spool.h"

#include <gmock/gmock.h>

#include "platform/file_system.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

class Spool : public testing::Test {
 protected:
  // Runs after the members are initialised, so the sandbox exists by now.
  Spool() { CreateDirectories(sandbox_.Path("Queues/SF/Inbound/Messages")); }

  std::string CommandFile() const { return sandbox_.Read("Queues/SF/Inbound/1.MAI"); }
  // Counts files only, since the Messages directory is part of an empty queue too.
  bool QueueIsEmpty() const { return ListNames(sandbox_.Path("Queues/SF/Inbound"), "*", EntryKind::Files)->empty(); }

  // Must be declared before location_, whose initialiser asks it for a path.
  Sandbox sandbox_;
  SpoolLocation location_{.ConnectorRoot = sandbox_.Path("Queues"), .FileName = "1.MAI"};
  SpoolCommand command_{
      .Recipients = "[SMTP:a@x.test];[SMTP:b@x.test]", .Sender = "[SMTP:jo@x.test]", .TimeAcquired = 7};
  const std::string recipients_line_ = "Recipients=[SMTP:a@x.test];[SMTP:b@x.test]\r\n";
};

TEST_F(Spool, SubmittedMessage) {
  command_.Account = "po";
  command_.User = "jo";
  // The line end is removed on writing, or the rest would become a second Recipients line.
  command_.Subject = "Hi\r\nRecipients=[SMTP:e@vil.test]";
  ASSERT_TRUE(WriteSpoolMessage(location_, "message"));
  ASSERT_TRUE(WriteCommandMessage(location_, command_));
  EXPECT_EQ(CommandFile(), recipients_line_ +
                               "Server=\r\nSender=[SMTP:jo@x.test]\r\nAccount=po\r\nUser=jo\r\n"
                               "Subject=HiRecipients=[SMTP:e@vil.test]\r\nTimeAcquired=7\r\nAuthenticationStatus=1\r\n"
                               "ClientIP=\r\nStatus=Undelivered\r\n");
}

TEST_F(Spool, SystemMessageKeepsTheFirstMessageFile) {
  ASSERT_TRUE(SystemSendMessage(location_, {.Recipients = "[SMTP:z@x.test]"}, "first"));
  // Both calls use 1.MAI. The second leaves the stored message alone but replaces the command
  // file.
  ASSERT_TRUE(SystemSendMessage(location_, command_, "second"));
  EXPECT_EQ(sandbox_.Read("Queues/SF/Inbound/Messages/1.MAI"), "first");
  EXPECT_EQ(CommandFile(), recipients_line_ +
                               "Server=\r\nSender=[SMTP:jo@x.test]\r\nTimeAcquired=7\r\nNextSendTime=7\r\n"
                               "MessageID=1.MAI\r\nStatus=Undelivered\r\n");
}

TEST_F(Spool, QueueCommandGoesToOutgoingByDefault) {
  location_.Queue = "";
  // WriteQueueCommandFile does not write the message, so it is put in place first.
  sandbox_.Write("Queues/SF/Outgoing/Messages/1.MAI", "message");
  ASSERT_TRUE(WriteQueueCommandFile(location_, command_));
  EXPECT_EQ(sandbox_.Read("Queues/SF/Outgoing/1.MAI"),
            recipients_line_ +
                "Sender=[SMTP:jo@x.test]\r\nRetries=0\r\nAuthenticationStatus=1\r\nMessageID=1.MAI\r\n"
                "Status=Undelivered\r\n");
}

TEST_F(Spool, NoCommandFileWithoutItsMessageOrSoundAddresses) {
  // Refused because no message file is there yet.
  EXPECT_FALSE(WriteCommandMessage(location_, command_));
  EXPECT_THAT(Sandbox::DebugLogText(), testing::HasSubstr("Could not create command file"));
  {
    // The fault hits only paths with "Messages" in them and ends with this block.
    const FileFault fault(FileOperation::Write, "Messages");
    EXPECT_FALSE(SystemSendMessage(location_, command_, "message"));
  }
  ASSERT_TRUE(WriteSpoolMessage(location_, "message"));
  // A "]" or ";" inside an address would break up the list, so the command is refused as a whole.
  for (const char* recipients : {"", "[SMTP:a]b@x.test]", "[SMTP:a;b@x.test]"}) {
    EXPECT_FALSE(WriteCommandMessage(location_, {.Recipients = recipients})) << recipients;
  }
  const FileFault fault(FileOperation::Write);
  EXPECT_FALSE(WriteQueueCommandFile(location_, command_));
  EXPECT_TRUE(QueueIsEmpty());
}

}  // namespace
}  // namespace ombrelin
