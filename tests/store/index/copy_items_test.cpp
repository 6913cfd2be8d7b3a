/*
 * Moves and copies messages between two indexed folders and checks that files, index rows, UIDs,
 * folder sizes and results agree afterwards. The fixture delivers two messages to Inbox and leaves
 * Archive empty; most tests then call Move or the copy functions and read both folders again with
 * ColdRows. Reads with Rescan::Never show what the operation itself saved, while plain reads let
 * the index catch up with the directory first. Later tests kill a move at successive file
 * operations and run several processes against the same folders.
 */
#include "store/index/copy_items.h"

#include <unistd.h>

#include <deque>
#include <random>

#include <gmock/gmock.h>

#include "store/folders/folder_size.h"
#include "store/index/change_notices.h"
#include "support/indexed_folder.h"

namespace ombrelin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Key;

StoreCopyData Operation(CopyOperation operation, std::string from = "Inbox", std::string to = "Archive") {
  return {"po", "jo", std::move(from), std::move(to), operation};
}

CopyResult Move(std::string_view ids, std::string from = "Inbox", std::string to = "Archive") {
  StoreCopyData move = Operation(CopyOperation::Move, std::move(from), std::move(to));
  return Direct_StoreIndex_CopyItems_Ex(move, ids);
}

class CopyItems : public testing::Test {
 protected:
  // The deliveries give a.MAI UID 1 and b.MAI UID 2, on which the UIDs expected below are built.
  CopyItems() {
    inbox.Deliver("a.MAI", "\\SEEN");
    inbox.Deliver("b.MAI");
  }

  Sandbox box;
  IndexedFolder inbox{box};
  IndexedFolder archive{box, "Archive"};
};

TEST_F(CopyItems, AMoveKeepsIdsAndFlagsAndIndexesEveryFileThatWent) {
  inbox.Drop("big.MAI", ShortMessage("big") + std::string(10'000, 'x'));
  ASSERT_TRUE(Direct_StoreIndex_InsertItem("po", "jo", "Inbox", "big.MAI"));
  // The file has no row to carry over, so the move must make one from the message itself; the
  // subject checked below comes from there.
  inbox.Drop("rowless.MAI", ShortMessage("no row yet"));
  WriteFolderSize(inbox.Path(), 50);
  archive.Deliver("old.MAI");
  WriteFolderSize(archive.Path(), 5);

  // missing.MAI exists nowhere, which makes the result Incomplete, but the other three still go.
  EXPECT_EQ(Move("a.MAI,missing.MAI,big.MAI,rowless.MAI"), CopyResult::Incomplete);
  auto rows = archive.ColdRows(Rescan::Never);
  EXPECT_THAT(rows, ElementsAre(Key("a.MAI"), Key("big.MAI"), Key("old.MAI"), Key("rowless.MAI")));
  EXPECT_THAT(rows["a.MAI"]["FLAGSTATUS"], HasSubstr("\\SEEN"));
  // UIDs belong to the folder: old.MAI took 1 in Archive, so a.MAI gets 2 there although it was 1
  // in Inbox. What a move keeps is the ID, the file's name.
  EXPECT_EQ(rows["a.MAI"]["UID"], "2");
  EXPECT_EQ(rows["rowless.MAI"]["SUBJECT"], "no row yet");
  EXPECT_THAT(inbox.ColdRows(Rescan::Never), ElementsAre(Key("b.MAI")));
  // The same amount leaves one size and enters the other: 50 - 10 = 40 and 5 + 10 = 15.
  EXPECT_EQ(ReadFolderSize(inbox.Path()), 40);
  EXPECT_EQ(ReadFolderSize(archive.Path()), 15);
}

TEST_F(CopyItems, ACopyGetsANewIdEvenInItsOwnFolder) {
  // "/INBOX" names the source folder again in another spelling. A copy into it is allowed, while a
  // move from Inbox to Inbox is refused in the next test.
  StoreCopyData copy = Operation(CopyOperation::Copy, "Inbox", "/INBOX");
  ASSERT_EQ(Direct_StoreIndex_CopyItems(copy, "a.MAI", "HTTPMAIL"), CopyResult::Done);
  const StoreCopyTransactionData& item = copy.Transactions.at(0);
  EXPECT_EQ(inbox.Read(item.TargetId), inbox.Read("a.MAI"));
  EXPECT_EQ(inbox.ColdRows(Rescan::Never).at(item.TargetId).at("UID"), "3");
  EXPECT_EQ(item.TargetUID, 3);
}

TEST_F(CopyItems, NothingIsOverwrittenAndNothingButItemsIsTouched) {
  // The name differs from a.MAI in case alone, and that must already count as taken.
  archive.Drop("A.MAI", "another message");
  box.Write("Postoffices/po/MAILROOT/al/Inbox/x.MAI", "private");
  FileManagement::ensurePathExists(inbox.Path("Sub"));
  // In turn: a name taken at the target, a path into another mailbox, the index file, a directory
  // and the parent directory.
  for (const char* id : {"a.MAI", "../../al/Inbox/x.MAI", "_index.xml", "Sub", ".."}) {
    EXPECT_EQ(Move(id), CopyResult::Incomplete) << id;
  }
  for (const char* target : {"Missing", "../al/Inbox", "Inbox"}) {
    EXPECT_EQ(Move("b.MAI", "Inbox", target), CopyResult::Incomplete) << target;
  }
  EXPECT_EQ(archive.Read("A.MAI"), "another message");
  EXPECT_THAT(inbox.ColdRows(), ElementsAre(Key("a.MAI"), Key("b.MAI")));
  EXPECT_FALSE(inbox.Has("_index.blk") || archive.Has("_index.blk"));
}

TEST_F(CopyItems, AStoppedRunIsKeptUnlessItHadToBeComplete) {
  // The order of the two rounds matters: the all-or-nothing run leaves both messages in Inbox, so
  // the second run starts from the same state.
  for (const bool all_or_nothing : {true, false}) {
    StoreCopyData move = Operation(CopyOperation::Move);
    STOREINDEXTYPE source;
    ASSERT_TRUE(StoreIndex_SetFolderPaths(source, "po", "jo", "Inbox"));
    // Returning false from the progress callback stops the run at its first report, when one of
    // the two messages has been handled; without all-or-nothing that one stays moved.
    const CopyOptions options{all_or_nothing, [](size_t, size_t) { return false; }};
    EXPECT_EQ(Direct_StoreIndex_CopyItems_FromExisting(move, source, "a.MAI,b.MAI", options), CopyResult::Incomplete);
    EXPECT_EQ(inbox.Has("a.MAI"), all_or_nothing);
    EXPECT_EQ(archive.ColdRows(Rescan::Never).size(), all_or_nothing ? 0U : 1U);
  }
}

TEST_F(CopyItems, AnUnwritableIndexIsReportedAndMendsItself) {
  archive.Deliver("old.MAI");
  {
    // The fault strikes writes to the index alone, so the message file still moves. It is lifted
    // before the reads below, whose rescans then bring both indexes in line with the directories.
    const FileFault fault(FileOperation::Write, "_index.xml");
    EXPECT_EQ(Move("a.MAI"), CopyResult::IndexNotSaved);
  }
  EXPECT_THAT(archive.ColdRows(), ElementsAre(Key("a.MAI"), Key("old.MAI")));
  EXPECT_THAT(inbox.ColdRows(), ElementsAre(Key("b.MAI")));
}

TEST_F(CopyItems, AKillAtAnyStepLosesNoMessage) {
  archive.Deliver("old.MAI");
  // Each round kills the child one file operation later than the last. The loop ends when a move
  // finishes before reaching the fatal step, and so returns 0.
  for (int fatal_step = 1, result = 1; result != 0; ++fatal_step) {
    // A killed move may have left the message on either side, so each round moves it away from
    // wherever it is now.
    const bool forth = inbox.Has("a.MAI");
    result = ChildProcess([&] {
               SetFileFaultHook([step = 0, fatal_step](FileOperation, std::string_view) mutable {
                 // _exit runs no destructors, so locks and half-made files stay behind as after a
                 // real kill.
                 if (++step == fatal_step) _exit(1);
                 return FileError::None;
               });
               (forth ? Move("a.MAI") : Move("a.MAI", "Archive", "Inbox"));
               return 0;
             }).Wait();
    ASSERT_NE(inbox.Has("a.MAI"), archive.Has("a.MAI"));
    EXPECT_EQ(inbox.ColdRows().contains("a.MAI"), inbox.Has("a.MAI")) << fatal_step;
    EXPECT_EQ(archive.ColdRows().contains("a.MAI"), archive.Has("a.MAI")) << fatal_step;
  }
}

// Each process owns the messages that it delivers, and so knows where they must end up.
int ShuffleOwnMessages(const IndexedFolder* folders[2], int worker) {
  std::mt19937 random(worker);
  for (int i = 0; i < 8; ++i) {
    const std::string id = Printf("w%d-%d.MAI", worker, i);
    int place = static_cast<int>(random() % 2);
    if (!folders[place]->Deliver(id) || !folders[place]->ChangeFlags(id, "+\\FLAGGED")) return 1;
    // The number of moves is chosen so that message i ends in folder i % 2. For i = 1, a start in
    // folder 0 takes three moves and a start in folder 1 takes two; both end in folder 1.
    for (int moves = 2 + (place != i % 2); moves > 0; --moves, place = 1 - place) {
      if (Move(id, folders[place]->Name(), folders[1 - place]->Name()) != CopyResult::Done) return 1;
    }
    if (i >= 6 && !folders[place]->Remove(id)) return 1;
  }
  return 0;
}

TEST(CopyItemsAcrossProcesses, OppositeMovesAmongOtherChangesMatchTheModel) {
  // The two low bits of the counter run through the four pairs of writer and reader settings.
  for (int switches = 0; switches < 4; ++switches) {
    const Sandbox box(SerialiserSettings(switches & 1, switches & 2));
    const IndexedFolder inbox(box), archive(box, "Archive");
    const IndexedFolder* folders[] = {&inbox, &archive};
    std::deque<ChildProcess> workers;
    for (int worker = 0; worker < 3; ++worker)
      workers.emplace_back([&] { return ShuffleOwnMessages(folders, worker); });
    for (ChildProcess& worker : workers) ASSERT_EQ(worker.Wait(), 0);

    for (int place = 0; place < 2; ++place) {
      auto rows = folders[place]->ColdRows(Rescan::Never);
      for (int worker = 0; worker < 3; ++worker) {
        // Messages 6 and 7 were removed by their worker, so 0, 2 and 4 must be in Inbox and 1, 3
        // and 5 in Archive. Each one found is erased, and whatever is left over at the end is a
        // stray or a duplicate.
        for (int i = place; i < 6; i += 2) {
          const std::string id = Printf("w%d-%d.MAI", worker, i);
          EXPECT_THAT(rows[id]["FLAGSTATUS"], HasSubstr("\\FLAGGED")) << id;
          rows.erase(id);
        }
      }
      EXPECT_THAT(rows, IsEmpty());
    }
  }
}

TEST_F(CopyItems, DirectInsertionLeavesAFlaggedOrHugeFolderToItsNextReader) {
  const auto insert = [&](std::string_view id) {
    inbox.Drop(id, ShortMessage(std::string(900, 's')));
    return GenerateDirectIndexNotification({"add", "MSG", "po", "jo", "Inbox", {}, id});
  };
  box.Configure("[Providers.Store]\n'Index Injection Size Limit' = 1");
  EXPECT_TRUE(insert("c.MAI").Inserted);
  // The long subject of c.MAI has taken the index past the limit, so d.MAI gets no row and the
  // folder is flagged instead; e.MAI then meets that flag.
  EXPECT_FALSE(insert("d.MAI").Inserted);
  EXPECT_EQ(insert("e.MAI").Outcome, DirectInsertion::FolderAlreadyFlagged);
  // The reader's rescan adds d.MAI and e.MAI to the three rows already there.
  EXPECT_EQ(inbox.ColdRows().size(), 5U);
}

}  // namespace
}  // namespace ombrelin
