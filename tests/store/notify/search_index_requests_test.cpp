/*
 * Checks how store changes turn into work for the mailbox search index: lines in a journal, a
 * request file in one of two queues, and a flag that asks for a rebuild when the journal cannot be
 * written. `Announce` takes the usual way through `NotifyClients`, while other tests call the
 * recording functions directly.
 */
#include "store/notify/search_index_requests.h"

#include <gtest/gtest.h>

#include "foundation/files.h"
#include "foundation/locks.h"
#include "store/notify/notify_clients.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

class SearchIndexRequests : public testing::Test {
 protected:
  void Announce(StoreChange change) const {
    change.AccountName = "po";
    change.UserID = "jo";
    NotifyClients({.FolderPath = sandbox_.Path("jo"), .GenericNotification = BuildNotificationStream(change)});
  }
  bool IsQueued(const std::string& queue) const {
    // The request is one file per mailbox, named user@postoffice, so repeated changes share it.
    return FileExists(sandbox_.Path("Config/MailboxSearchIndexing/" + queue + "/jo@po.upd"));
  }

  Sandbox sandbox_{"'Mailbox Search Indexing Enabled' = 1"};
  const std::string index_ = sandbox_.Path("Postoffices/po/INDEXROOT/jo");
};

TEST_F(SearchIndexRequests, NoticesBecomeJournalLinesAndOneRequest) {
  // Two ids in one notice become two journal lines. There is no index yet, so the request is for
  // initialisation.
  Announce({.Action = "add", .ObjectType = "MSG", .FolderPath = "Inbox", .MessageID = "A.MAI\r\nB.MAI\r\n"});
  EXPECT_TRUE(IsQueued("InitialisationRequests") && !IsQueued("UpdateRequests"));

  // Any file below Index makes the mailbox count as indexed, and later changes ask for an update.
  sandbox_.Write(index_ + "/Index/segment", "");
  // Tab, CR and LF each become one underscore, so "\a", tab, "b" and two line ends give
  // "\a_b____". The leading backslash is not doubled, while "Inbox" gets one.
  Announce({.Action = "DEL", .ObjectType = "VCF", .FolderPath = "\\a\tb\r\n\r\n", .MessageID = "C.VCF"});
  Announce({.Action = "MOD", .ObjectType = "FLD", .FolderPath = "Old", .Data = "New"});
  Announce({.Action = "NEW", .ObjectType = "FLD", .FolderPath = "Made"});
  // These three leave no line: an unknown action, an object type in lower case, though "add" was
  // accepted above, and a message without a folder.
  Announce({.Action = "NFY", .ObjectType = "MSG", .FolderPath = "Inbox", .MessageID = "X"});
  Announce({.Action = "ADD", .ObjectType = "msg", .FolderPath = "Inbox", .MessageID = "X"});
  Announce({.Action = "ADD", .ObjectType = "MSG", .MessageID = "X"});
  EXPECT_EQ(sandbox_.Read(index_ + "/_srchidx.upd"),
            "Item\tAdd\t\\Inbox\tA.MAI\r\n"
            "Item\tAdd\t\\Inbox\tB.MAI\r\n"
            "Item\tDelete\t\\a_b____\tC.VCF\r\n"
            "Folder\tUpdate\t\\Old\t\\New\r\n"
            "Folder\tAdd\t\\Made\t\r\n");
  EXPECT_TRUE(IsQueued("UpdateRequests"));
  EXPECT_FALSE(FileExists(index_ + "/_srchidx.dty"));
}

TEST_F(SearchIndexRequests, AChangeThatCannotBeJournalledAsksForARebuild) {
  const auto asks_for_rebuild = [&] {
    RecordSearchIndexUpdateOperation("Item", "po", "jo", "Add", "Inbox", "A.MAI");
    // Deletes the flag it has found, so the next check cannot succeed on an old one.
    return FileExists(index_ + "/_srchidx.dty") && DeleteWithRetry(index_ + "/_srchidx.dty", 1, {});
  };
  {
    const FileFault fault(FileOperation::Open, "_srchidx.upd");
    EXPECT_TRUE(asks_for_rebuild());
  }
  const FakeClock clock;
  // A lock that stays held must lead to the same flag as a journal that cannot be opened.
  const BlockFileLock held(index_ + "/_srchidx.blk");
  EXPECT_TRUE(asks_for_rebuild());
  EXPECT_FALSE(IsQueued("InitialisationRequests"));
}

TEST_F(SearchIndexRequests, SwitchedOffNothingIsWritten) {
  sandbox_.Configure("");
  RecordSearchIndexUpdateOperation("Item", "po", "jo", "Add", "Inbox", "A.MAI");
  MarkMailboxSearchIndexDirty("po", "jo");
  // Not even the index directory may be created.
  EXPECT_FALSE(FolderExists(index_) || IsQueued("InitialisationRequests"));
}

}  // namespace
}  // namespace ombrelin
