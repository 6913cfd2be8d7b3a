/*
 * Checks how client connections enter and leave a directory's activity table, a text file with one
 * tab-separated line for each connection. `Enter` and `Leave` go through the public calls, and the
 * tests compare the table's text before and after, including stale lines, failing file operations,
 * a held lock and two processes writing at once.
 */
#include "store/notify/client_state.h"

#include <gtest/gtest.h>

#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/locks.h"
#include "foundation/strings.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

class ClientState : public testing::Test {
 protected:
  bool Enter(const ClientConnection& connection) const {
    return SetClientState(std::nullopt, directory_, connection, "X-SUBSCRIBE", "");
  }
  CloseClientResult Leave(const ClientConnection& connection) const {
    return CloseClientState(std::nullopt, directory_, connection, ActivityWait::Limited);
  }

  Sandbox sandbox_;
  const std::string directory_ = sandbox_.Path("jo");
  const std::string table_ = sandbox_.Path("jo/_activity.tab");
  const ClientConnection own_{"NODE", "0.0.0.0", 0, "HTTP(IIS)", "RUN2"};
};

TEST_F(ClientState, AConnectionHasOneLineWhateverItsProtocol) {
  FakeClock clock(UnixTimeToFileTime(1'900'000'000));
  ASSERT_TRUE(Enter(own_));
  EXPECT_EQ(sandbox_.Read(table_), "NODE\tHTTP(IIS)\tX-SUBSCRIBE\t0.0.0.0\t0\t1900000000\t\t0\tRUN2");

  clock.Advance(Seconds(5));
  // Only the case of the node and the protocol differ from `own_` in what names the connection, so
  // this replaces its line instead of adding one. Tab and newline in the protocol become
  // underscores, as they would otherwise split the line: "a\tb\nc" is stored as "a_b_c".
  ASSERT_TRUE(SetClientState(CallingRequest{.Postoffice = "po", .NotifyConnection = 77}, directory_,
                             {"node", "0.0.0.0", 0, "a\tb\nc", "RUN2"}, "X-LISTEN", "Inbox"));
  EXPECT_EQ(sandbox_.Read(table_), "node\ta_b_c\tX-LISTEN\t0.0.0.0\t0\t1900000005\tInbox\t77\tRUN2");

  EXPECT_EQ(Leave(own_), CloseClientResult::Done);
  // The last line to go takes the file with it, and leaving once more still counts as done.
  EXPECT_FALSE(FileExists(table_));
  EXPECT_EQ(Leave(own_), CloseClientResult::Done);
  EXPECT_TRUE(Contains(Sandbox::DebugLogText(), "Client connection already removed (2)"));
}

TEST_F(ClientState, SweepsOutItsEarlierRunsAndDebrisButNobodyElse) {
  // These must come back byte for byte, even the leading zero in "0143" and the surplus column.
  // The first has another protocol, the second another node.
  const std::string others =
      "NODE\tIMAP\tX-LISTEN\t10.0.0.1\t0143\t1\tInbox\t5\tRUN1\textra\n"
      "FAR\tHTTP(IIS)\tX-SUBSCRIBE\t0.0.0.0\t0\t1\t\t0\tRUN1";
  // An earlier run of the same node and protocol, despite other case, the "-2" suffix, address and
  // port; then an empty line and one with too few fields.
  const std::string stale = "node\thttp(iis)-2\tX-SUBSCRIBE\t10.0.0.9\t9\t1\t\t0\tRUN1\r\n\nshort\n";
  for (const char* settings : {"", "'Activity Lock Type' = 1"}) {
    sandbox_.Configure(settings);
    sandbox_.Write(table_, stale + others);
    ASSERT_TRUE(Enter(own_));
    EXPECT_TRUE(sandbox_.Read(table_).starts_with(others + "\nNODE\tHTTP(IIS)\t"));
    // The stale lines are put back because leaving has to sweep them out too, not just entering.
    sandbox_.Write(table_, stale + sandbox_.Read(table_));
    EXPECT_EQ(Leave(own_), CloseClientResult::Done);
    EXPECT_EQ(sandbox_.Read(table_), others);
  }
}

TEST_F(ClientState, AFailureIsReportedAndCostsTheTableNothing) {
  const std::string before = "NODE\tIMAP\tX-LISTEN\t10.0.0.1\t143\t1\t\t5\tRUN1";
  sandbox_.Write(table_, before);
  for (const auto operation : {FileOperation::Open, FileOperation::Write, FileOperation::Rename}) {
    const FileFault fault(operation, "_activity.tab");
    EXPECT_FALSE(Enter(own_));
    EXPECT_EQ(Leave(own_), CloseClientResult::Failed);
  }
  // A request that names no postoffice is refused.
  EXPECT_FALSE(SetClientState(CallingRequest{}, directory_, own_, "X-SUBSCRIBE", ""));

  const FakeClock clock;
  const BlockFileLock held(directory_ + "/_activity.blk");
  // A lock held elsewhere is told apart from a failed file operation, and the table stays as it
  // was.
  EXPECT_EQ(Leave(own_), CloseClientResult::TimedOut);
  EXPECT_EQ(sandbox_.Read(table_), before);
}

TEST_F(ClientState, ProcessesAtOnceLoseNoLine) {
  const auto enter_twenty = [&](int first_port) {
    int failures = 0;
    // Each port makes a connection of its own, so two processes with twenty ports each must leave
    // forty lines. If reading and rewriting the table could overlap, one process would overwrite
    // lines of the other.
    for (int port = first_port; port < first_port + 20; ++port)
      failures += !Enter({"NODE", "::1", port, "IMAP", "RUN"});
    return failures;
  };
  ChildProcess child([&] { return enter_twenty(100); });
  EXPECT_EQ(enter_twenty(200), 0);
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(GetNumDelimitedItemsEx(sandbox_.Read(table_), "\n"), 40);
}

}  // namespace
}  // namespace ombrelin
