/*
 * Checks the list of running requests and the hourly count of transactions by user, both through
 * the text files they are dumped to. A tracked connection is listed from its construction to its
 * destruction, and the number of them is published as a counter. All of it depends on the
 * statistics setting, as the last test shows.
 */
#include "http/logs/connection_status.h"

#include <gtest/gtest.h>

#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/settings.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

constexpr std::string_view kStatisticsOn = "\"Update Statistics\" = 1";

// An empty result means that no count was ever published, which differs from a published 0.
std::optional<uint32_t> PublishedCount() { return GetRegistryWord("Services\\HTTPMail\\Counters", "IIS Connections"); }

TEST(ConnectionStatus, ListsARequestForAsLongAsItRuns) {
  const Sandbox sandbox(kStatisticsOn);
  FakeClock clock;
  {
    const TrackedConnection second({9, "192.0.2.2", "/b\tc", "po", "al", TQ_TimeStamp()});
    const TrackedConnection first({7, "192.0.2.1", "/a", "po", "jo", TQ_TimeStamp() - 5});
    { const TrackedConnection duplicate({.ConnectionId = 7}); }
    EXPECT_EQ(PublishedCount(), 2U);
    // Connection 7 is listed first although 9 was registered first. The tab in "/b\tc" becomes a
    // space, because tabs separate the columns.
    Service_DumpConnectionsToFile(InboundclientsStatus(), "HTTP(IIS)");
  }
  EXPECT_EQ(PublishedCount(), 0U);
  EXPECT_EQ(sandbox.Read("Logging/HTTP(IIS).TXT"),
            "Connection Time\tSocket\tClientIP\tLast Command\tPostoffice\tUser\n"
            "5 secs\t7\t192.0.2.1\t/a\tpo\tjo\n"
            "0 secs\t9\t192.0.2.2\t/b c\tpo\tal\n");

  // The slash in the name must not lead to a folder of its own.
  Service_DumpConnectionsToFile(InboundclientsStatus(), "HTTP/inside");
  EXPECT_FALSE(FolderExists(sandbox.Path("Logging/HTTP")));
}

TEST(ConnectionStatus, CountsEachUsersLastHundredTransactionsForAnHour) {
  const Sandbox sandbox(kStatisticsOn);
  FakeClock clock;
  ClientStatusMap map;
  const auto dump = [&] {
    Service_DumpConnectionsToFile(map, "HTTP");
    return sandbox.Read("Logging/HTTP-TRANS.TXT");
  };
  // One more than the cap, so jo is shown with 100.
  for (int i = 0; i < 101; ++i) Service_ConnectionWeightedTransaction(map, {.Postoffice = "po", .Mailbox = "jo"});
  clock.Advance(Seconds(1800));
  Service_ConnectionWeightedTransaction(map, {.Postoffice = "po", .Mailbox = "al@other"});
  // Without a mailbox there is no user to count, so no line appears for this one.
  Service_ConnectionWeightedTransaction(map, {.Postoffice = "po"});

  const std::string title = "Recent Top Users\tTransactions During Previous Hour\n";
  EXPECT_EQ(dump(), title + "jo@po\t100\nal@other\t1\n");
  // Jo's transactions are now 3601 seconds old and drop out, while al's, at 1801 seconds, remain.
  // The dump replaces the file rather than adding to it.
  clock.Advance(Seconds(1801));
  EXPECT_EQ(dump(), title + "al@other\t1\n");
}

TEST(ConnectionStatus, DoesNothingWithoutStatistics) {
  const Sandbox sandbox;
  const TrackedConnection connection({.ConnectionId = 7});
  Service_DumpConnectionsToFile(InboundclientsStatus(), "HTTP");
  EXPECT_EQ(PublishedCount(), std::nullopt);
  EXPECT_FALSE(FileExists(sandbox.Path("Logging/HTTP.TXT")));
}

}  // namespace
}  // namespace ombrelin
