// The library as the server's other services see it, each in a process of its own.
#include <thread>

#include <gmock/gmock.h>

#include "foundation/files.h"
#include "foundation/settings.h"
#include "ombrelin/ombrelin.h"
#include "platform/file.h"
#include "store/notify/notification_provider.h"
#include "store/notify/notify_clients.h"
#include "support/account_sandbox.h"

namespace ombrelin {
namespace {

// Polls about once a millisecond for at least 30 seconds before giving up. Files are the signal
// between the two processes, since a variable set in one is not seen by the other.
bool Appears(const std::string& path) {
  for (int tries = 0; tries < 30000 && !FileExists(path); ++tries) std::this_thread::sleep_for(Milliseconds(1));
  return FileExists(path);
}

int32_t WriteDownNotice(const char* text) { return static_cast<bool>(ReplaceFile("heard", text)); }

TEST(OtherServices, ReachTheSubscriberAndGetTheConnectionStatus) {
  AccountSandbox sandbox;
  sandbox.Configure("'Update Statistics' = 1");
  sandbox.Write("Logging/keep", "");
  const std::string mailbox = *GetNotficationRootPath("po", "jo", "Inbox");

  ChildProcess host([&] {
    Ombrelin_Init("Pool");
    InitializeSubscriptions(WriteDownNotice);
    RegisterSubscriber("jo", "po", "Pool", 0);
    // Written last, so once the file appears the host is known to be subscribed. The wait for a
    // file that never comes then keeps the host alive until it is killed.
    sandbox.Write("subscribed", "");
    return Appears("never");
  });
  ASSERT_TRUE(Appears("subscribed"));

  LoadNotificationProviderConfiguration();
  const ClientNotification added{
      .FolderPath = mailbox,
      .Folder = "Inbox",
      .GenericNotification = BuildNotificationStream({"ADD", "MSG", "po", "jo", "Inbox", "", "A.MAI"})};
  NotifyClients(added);
  ASSERT_TRUE(Appears("heard"));
  EXPECT_THAT(sandbox.Read("heard"), testing::EndsWith("\tADD\tMSG\tpo\tjo\tInbox\t\tA.MAI\r\n\r\n"));

  EXPECT_EQ(NotifyRemote(GetNodeNetBIOSName(), "Pool", "[TQ_STATUS]\tHTTP"), 0);
  // The wait is for HTTP-TRANS.TXT although HTTP.TXT is read next, so this relies on the host
  // having written HTTP.TXT by then.
  ASSERT_TRUE(Appears("Logging/HTTP-TRANS.TXT"));
  EXPECT_THAT(sandbox.Read("Logging/HTTP.TXT"), testing::StartsWith("Connection Time\tSocket\t"));

  EXPECT_TRUE(FolderIsSubscribed(mailbox));
  host.Kill();
  // The dead host could not take out its own entry, so the subscription has to disappear when this
  // notice finds nobody there.
  NotifyClients(added);
  EXPECT_FALSE(FolderIsSubscribed(mailbox));
}

}  // namespace
}  // namespace ombrelin
