/*
 * Checks the store index of one folder on disk, through the calls that open, lock, change, commit
 * and release it. The fixture keeps a handle of its own, while the folder helper makes changes as
 * others would, so the tests can see when a handle reloads, how a save merges with foreign
 * changes, and whether the saved counters and sizes stay in step with the rows. Files dropped
 * straight into the folder are unknown to the index until a rescan or an insert. Cold reads at the
 * end of a test show what was really saved.
 */
#include "store/index/store_index.h"

#include <set>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/files.h"
#include "store/folders/flag_files.h"
#include "store/index/direct_operations.h"
#include "store/index/folder_listing.h"
#include "store/index/index_rows.h"
#include "store/index/item_properties.h"
#include "support/indexed_folder.h"

namespace ombrelin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Key;
using enum IndexOpenMode;
using enum IndexOpenResult;

class StoreIndex : public testing::Test {
 protected:
  // The members are built before this body runs, in the order of their declaration; the folder
  // needs the sandbox, so it must stay behind it.
  StoreIndex() { EXPECT_TRUE(StoreIndex_SetFolderPaths(index_, "po", "jo", "Inbox")); }

  // Reads the counters from their file, not from the handle, and throws when the file is missing.
  FOLDERSTATUSTYPE Counters() const { return GetCacheDetailsFromFile(folder_.Path("_FOLDER.DAT")).value(); }

  Sandbox sandbox_{"[Services.HTTPMail]\n\"Indexing Enabled\" = 1"};
  IndexedFolder folder_{sandbox_};
  STOREINDEXTYPE index_;
};

TEST_F(StoreIndex, OpenReusesReloadsOrRescansByMode) {
  EXPECT_EQ(StoreIndex_Open(index_, Reuse), Loaded);
  EXPECT_EQ(StoreIndex_Open(index_, CheckDirty), Reused);
  folder_.Deliver("A.MAI");
  // The delivery went through another handle and saved a new index, so even Reuse has to load
  // again.
  EXPECT_EQ(StoreIndex_Open(index_, Reuse), Loaded);

  folder_.Drop("B.MAI", ShortMessage("announced"));
  SetMessageNotification("po", "jo", "");
  // Reuse doesn't look at the notification, so B.MAI stays unknown until the check in the next
  // line finds it. That check also uses the notification up.
  EXPECT_EQ(StoreIndex_Open(index_, Reuse), Reused);
  EXPECT_EQ(StoreIndex_Open(index_, CheckDirty), Loaded);
  EXPECT_EQ(index_.SortedIndex.getLength(), 2u);
  EXPECT_EQ(GetNewMessageCount("po", "jo").Count, 0);

  folder_.Drop("C.MAI", ShortMessage("flagged"));
  SetDirtyPathNotification(folder_.Path());
  // Loads the saved index but ignores the dirty flag, so C.MAI is not counted yet. The flag
  // survives for the next open.
  EXPECT_EQ(StoreIndex_Open(index_, LoadWithoutChecking), Loaded);
  EXPECT_EQ(index_.SortedIndex.getLength(), 2u);
  EXPECT_EQ(StoreIndex_Open(index_, CheckDirtyQuietly), Loaded);
  EXPECT_EQ(index_.SortedIndex.getLength(), 3u);

  sandbox_.Configure("");
  folder_.Drop("D.MAI", ShortMessage("without indexing every check rescans"));
  EXPECT_EQ(StoreIndex_Open(index_, CheckDirty), Loaded);
  EXPECT_EQ(index_.SortedIndex.getLength(), 4u);
  EXPECT_FALSE(folder_.Has("_index.blk"));
}

TEST_F(StoreIndex, RefusesNamesThatLeadElsewhere) {
  EXPECT_FALSE(StoreIndex_LockAndLoad(index_, "", "jo", "Inbox"));
  EXPECT_FALSE(StoreIndex_LockAndLoad(index_, "po", "jo", "../jo/Inbox"));
  EXPECT_FALSE(StoreIndex_LockAndLoad(index_, "po", "jo", "Missing"));
  // The refused calls leave the handle without a usable folder; it doesn't fall back to the Inbox
  // that the fixture had set.
  EXPECT_EQ(StoreIndex_Open(index_, Reuse), Failed);

  const IndexedFolder below(sandbox_, "Inbox/Below");
  // The message exists, so the refusals below are due to the path in the name, with either kind of
  // slash, and not to a missing file.
  below.Drop("A.MAI", ShortMessage("s"));
  ASSERT_TRUE(folder_.Lock(index_));
  EXPECT_FALSE(StoreIndex_InsertItem(index_, "Below/A.MAI"));
  EXPECT_FALSE(StoreIndex_CreateItem(index_, "Below\\A.MAI"));
}

TEST_F(StoreIndex, AnUnchangedFolderIsReadOnceAndNobodySeesUnsavedChanges) {
  folder_.Deliver("A.MAI");
  // Opening the index file fails from here on, so both snapshots must come from what is kept in
  // memory. The second one must not show the subject changed in the first.
  const FileFault fault(FileOperation::Open, "_index.xml");
  STOREINDEXTYPE other;
  ASSERT_TRUE(folder_.Snapshot(index_));
  StoreIndex_GetItemByMessageID(index_, "A.MAI")->SetNodeText("SUBJECT", "private");
  ASSERT_TRUE(folder_.Snapshot(other));
  EXPECT_EQ(StoreIndex_GetItemByMessageID(other, "A.MAI")->GetPropertyAsString("SUBJECT"), "A.MAI");
}

TEST_F(StoreIndex, ChangesInOneInstantHaveDifferentStamps) {
  const FakeClock clock;
  folder_.Deliver("A.MAI");
  std::set<int64_t> folder_steps;
  std::set<std::string> item_stamps;
  // The repeated -SEEN changes nothing and must not move a stamp, so four calls leave three
  // different values.
  for (const auto* change : {"+SEEN", "-SEEN", "-SEEN", "+SEEN"}) {
    ASSERT_TRUE(folder_.ChangeFlags("A.MAI", change));
    // Halving leaves the lowest bit out of the comparison, so keys such as 6 and 7 count as one
    // step.
    folder_steps.insert(std::stoll(StoreIndex_GetSyncKey(index_).value()) / 2);
    item_stamps.insert(folder_.ColdRows()["A.MAI"]["MODIFIEDDATE"]);
  }
  EXPECT_EQ(folder_steps.size(), 3u);
  EXPECT_EQ(item_stamps.size(), 3u);
}

TEST_F(StoreIndex, ASnapshotIsSavedOnTopOfWhatOthersSavedMeanwhile) {
  for (const auto* id : {"A.MAI", "B.MAI", "C.MAI"}) folder_.Deliver(id);
  ASSERT_TRUE(folder_.Snapshot(index_));
  IndexItem item;
  // From here two sides diverge: this handle marks A, edits B and deletes C, while others flag A,
  // remove B and deliver a message. Nothing of ours is saved before SaveChanges.
  ASSERT_TRUE(StoreIndex_SetItemProperty(index_, item, "A.MAI", "PR_TQ_FLAGSTATUS", "\\SEEN"));
  ASSERT_TRUE(StoreIndex_SetItemProperty(index_, item, "B.MAI", "PR_SUBJECT", "of a message that goes"));
  ASSERT_TRUE(StoreIndex_DeleteItem(index_, "C.MAI"));

  ASSERT_TRUE(folder_.ChangeFlags("A.MAI", "+FLAGGED"));
  const std::string their_stamp = folder_.ColdRows()["A.MAI"]["MODIFIEDDATE"];
  ASSERT_TRUE(folder_.Remove("B.MAI"));
  ASSERT_EQ(folder_.Deliver("THEIRS.MAI"), 4u);
  folder_.Drop("OURS.MAI", ShortMessage("s"));
  const IndexItem ours = StoreIndex_InsertItem(index_, "OURS.MAI").value();

  EXPECT_TRUE(StoreIndex_SaveChanges(index_));
  EXPECT_TRUE(folder_.Has("_CHANGE.DTY"));
  EXPECT_THAT(Sandbox::DebugLogText(), HasSubstr("Store Index was modified while being transacted"));
  // The foreign message took UID 4, so ours moves on to 5, and the handle obtained before the save
  // shows the new number.
  EXPECT_EQ(ours.GetPropertyAsInteger("UID"), 5);
  auto rows = folder_.ColdRows(Rescan::Never);
  // B.MAI stays gone although its subject was edited here, and C.MAI is gone because it was
  // deleted here.
  EXPECT_THAT(rows, ElementsAre(Key("A.MAI"), Key("OURS.MAI"), Key("THEIRS.MAI")));
  // The flags of both sides are joined. The merged row is neither side's version, so it needs a
  // stamp of its own.
  EXPECT_EQ(rows["A.MAI"]["FLAGSTATUS"], "\\FLAGGED \\SEEN");
  EXPECT_NE(rows["A.MAI"]["MODIFIEDDATE"], their_stamp);
  EXPECT_EQ(folder_.ColdRows(), rows);
}

TEST_F(StoreIndex, SavingAfterAWriterThatIgnoredTheLockSucceedsAndFlagsTheFolder) {
  folder_.Deliver("A.MAI");
  // Removed beforehand, so that its absence at the end proves that the save did not write
  // counters.
  RemoveFile(folder_.Path("_FOLDER.DAT"));
  ASSERT_TRUE(folder_.Lock(index_));
  // The bytes are the same, but the file has been written anew while this handle holds the lock,
  // and that counts as a foreign change.
  folder_.Drop("_index.xml", folder_.Read("_index.xml"));
  EXPECT_TRUE(StoreIndex_SaveAndClose(index_, SaveIndex::Yes));
  EXPECT_TRUE(folder_.Has("_CHANGE.DTY"));
  EXPECT_FALSE(folder_.Has("_FOLDER.DAT"));
  EXPECT_FALSE(folder_.Has("_index.blk"));
}

TEST_F(StoreIndex, ACommitForANoticeGivesUpOnABusyHandle) {
  sandbox_.Configure("\"Index Notification Timeout\" = 1");
  ASSERT_TRUE(folder_.Snapshot(index_));
  EXPECT_EQ(StoreIndex_Commit(index_), CommitResult::NothingToWrite);
  StoreIndex_CreateItem(index_, "A.MAI");
  {
    const StoreIndexMutexLock busy(index_);
    // The commit runs on another thread while this one holds the handle. After the timeout it
    // fails instead of waiting on, and the change stays pending, so the commit after the block can
    // write it.
    std::thread([&] { EXPECT_EQ(StoreIndex_Commit(index_, CommitOwner::Notification), CommitResult::Failed); }).join();
  }
  EXPECT_EQ(StoreIndex_Commit(index_, CommitOwner::Notification), CommitResult::Written);
  EXPECT_EQ(Counters().Messages, 1);
}

// Each save carries the counters from the version before it; they must come out as a count of every row would.
TEST_F(StoreIndex, CountersFollowEachSaveOfAFewRows) {
  struct Step {
    std::vector<std::pair<std::string, std::string>> Flags;  // an empty flag text removes the row
    FOLDERSTATUSTYPE Expected;
  };
  // FirstSeen is a position from 1, or 0 when no row is seen. In the last step B goes and C loses
  // its seen flag, which leaves D at position 2. LastUID stays at 3 when A is removed, because
  // numbers are not given back.
  const Step steps[] = {
      {{{"A.MAI", "\\SEEN"}, {"B.MAI", "\\RECENT"}, {"C.MAI", "\\FLAGGED"}},
       {.Flagged = 1, .FirstSeen = 1, .Messages = 3, .Seen = 1, .Recent = 1, .LastUID = 3}},
      {{{"A.MAI", ""}}, {.Flagged = 1, .Messages = 2, .Recent = 1, .LastUID = 3}},
      {{{"C.MAI", "\\SEEN \\ANSWERED"}},
       {.Answered = 1, .FirstSeen = 2, .Messages = 2, .Seen = 1, .Recent = 1, .LastUID = 3}},
      {{{"B.MAI", "\\SEEN \\DELETED"}, {"D.MAI", "\\SEEN"}},
       {.Deleted = 1, .Answered = 1, .FirstSeen = 1, .Messages = 3, .Seen = 3, .LastUID = 4}},
      {{{"B.MAI", ""}, {"C.MAI", "\\RECENT"}}, {.FirstSeen = 2, .Messages = 2, .Seen = 1, .Recent = 1, .LastUID = 4}},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(folder_.Lock(index_));
    for (const auto& [id, flags] : step.Flags) {
      if (flags.empty()) {
        EXPECT_TRUE(StoreIndex_RemoveItem(index_, id));
      } else {
        // Returns the existing row when there is one: C.MAI keeps its UID in the third step
        // instead of getting a new one.
        EXPECT_TRUE(StoreIndex_CreateItem(index_, id)->SetNodeText("FLAGSTATUS", flags));
      }
    }
    StoreIndex_MarkAsDirty(index_);
    EXPECT_EQ(StoreIndex_Commit(index_), CommitResult::Written);
    StoreIndex_ReleaseLock(index_);
    // Both the saved counters and those counted from the rows in memory must match.
    EXPECT_EQ(Counters(), step.Expected) << step.Flags.front().first;
    EXPECT_EQ(index_.SortedIndex.GetFolderDetails(), step.Expected);
  }
}

TEST_F(StoreIndex, OneShotOperationsKeepCountersAndSizesInStep) {
  folder_.Drop("_DIRSIZE.TMP", "10");
  folder_.Drop("A.MAI", ShortMessage("a") + std::string(2000, 'x'));
  folder_.Drop("B.MAI", ShortMessage("b"));
  // The flags go to the first message in the list alone, which is why Seen is 1 here and drops to
  // 0 once A.MAI is removed. The result is the UID of the last one.
  EXPECT_EQ(Direct_StoreIndex_InsertItem_UID("po", "jo", "Inbox", "A.MAI,B.MAI", "\\SEEN", ""), 2u);
  EXPECT_EQ(Counters(), (FOLDERSTATUSTYPE{.Messages = 2, .Seen = 1, .New = 2, .NewTotal = 2, .LastUID = 2}));
  // The size moves from 10 to 12 with the two messages, to 13 when A.MAI grows by 1000 bytes, and
  // back to 10 when it goes.
  EXPECT_EQ(folder_.Read("_DIRSIZE.TMP"), "12");

  // The unknown name in the list doesn't make the call fail.
  EXPECT_TRUE(folder_.ChangeFlags("A.MAI,B.MAI,absent", "+\\FLAGGED"));
  EXPECT_EQ(Counters().Flagged, 2);
  EXPECT_TRUE(folder_.ChangeFlags("B.MAI", "size=77"));
  EXPECT_EQ(folder_.ColdRows()["B.MAI"]["SIZE"], "77");

  folder_.Drop("A.MAI", ShortMessage("a") + std::string(3000, 'x'));
  EXPECT_TRUE(Direct_StoreIndex_UpdateItemEx("po", "jo", "Inbox", "A.MAI", ""));
  EXPECT_EQ(folder_.Read("_DIRSIZE.TMP"), "13");

  EXPECT_TRUE(folder_.Remove("A.MAI"));
  EXPECT_EQ(Counters().Messages, 1);
  EXPECT_EQ(Counters().Seen, 0);
  EXPECT_EQ(folder_.Read("_DIRSIZE.TMP"), "10");
  EXPECT_FALSE(Direct_StoreIndex_InsertItem("po", "jo", "Inbox", "MISSING.MAI"));
}

TEST_F(StoreIndex, AnInsertHidesNoOlderFileAndSurvivesARescanThatCameFirst) {
  folder_.Drop("OLD.MAI", ShortMessage("before there was an index"));
  // UID 1 shows that the index was started without OLD.MAI. The cold read that follows still has
  // to find the older file.
  EXPECT_EQ(folder_.Deliver("NEW.MAI"), 1u);
  EXPECT_EQ(folder_.ColdRows().size(), 2u);

  // The rescan has already given this message UID 2. The insert must return that number and apply
  // the flag, not add a second row.
  EXPECT_EQ(Direct_StoreIndex_InsertItem_UID("po", "jo", "Inbox", "OLD.MAI", "\\SEEN", ""), 2u);
  EXPECT_EQ(folder_.ColdRows()["OLD.MAI"]["READ"], "1");
  EXPECT_EQ(Counters().Messages, 2);
}

TEST_F(StoreIndex, DuplicatesAreSetAsideOnlyWhileTheirTwinExists) {
  const auto insert = [&](std::string_view id) {
    // The Message-ID is the same for each file, which makes them duplicates under different names.
    folder_.Drop(id, ShortMessage("s", "Message-ID: <1@example.test>\r\n"));
    return Direct_StoreIndex_InsertItem("po", "jo", "Inbox", id);
  };
  // Under setting 2 the duplicate is renamed with .DUP; under setting 1, further down, it is
  // deleted.
  sandbox_.Configure("\"Prevent Message Duplicates\" = 2");
  EXPECT_TRUE(insert("A.MAI"));
  EXPECT_FALSE(insert("B.MAI"));
  EXPECT_TRUE(folder_.Has("B.MAI.DUP"));

  sandbox_.Configure("\"Prevent Message Duplicates\" = 1");
  EXPECT_FALSE(insert("C.MAI"));
  EXPECT_FALSE(folder_.Has("C.MAI"));
  // With the file of the first message gone, refusing the next one would lose the last copy, so it
  // must be accepted.
  RemoveFile(folder_.Path("A.MAI"));
  EXPECT_TRUE(insert("D.MAI"));
}

TEST_F(StoreIndex, ListsFoldersInPreorder) {
  for (const auto* name : {"a/b", "a/c"}) IndexedFolder(sandbox_, name);
  // The access file is what makes the folder appear as shared in the listing.
  IndexedFolder(sandbox_, "a").Drop("_Access.XML", "");

  std::vector<std::string> lines;
  for (const auto& entry : ProcessListCommandRecursive({.Mailbox = "jo", .Postoffice = "po"},
                                                       sandbox_.Path("Postoffices/po/MAILROOT/jo"))) {
    lines.push_back(entry.Folder.RelativeFolderPath + (entry.HasSubfolders ? "+" : "") + entry.Attributes);
  }
  // The first entry is the mailbox itself, with an empty path. A parent comes before its children,
  // and /a before /Inbox, which byte order would reverse.
  EXPECT_THAT(lines, ElementsAre("+", "/a+Shared", "/a/b", "/a/c", "/Inbox"));
}

}  // namespace
}  // namespace ombrelin
