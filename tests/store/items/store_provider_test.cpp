/*
 * Runs item folders of a sandboxed account through opening, creating, saving, walking, deleting
 * and rescanning. Tests change a folder through one handle and then look through a new one, by
 * `Ids` or `Stored`, or at the files themselves, so that state living only in the first handle
 * cannot pass for stored state. Faults, a fake clock and threads bring about the cases that
 * ordinary use rarely meets: failed writes, two saves in one instant and competing creators.
 */
#include <thread>

#include <gmock/gmock.h>

#include "foundation/files.h"
#include "store/items/item_values.h"
#include "store/items/one_shot.h"
#include "support/item_sandbox.h"

namespace ombrelin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class StoreProviderTest : public testing::Test {
 protected:
  // The asserts return from this helper only; after a failure the calling test goes on with its
  // next line.
  static void Add(StoreFolder& folder, std::string_view id, const std::string& subject = "Subject") {
    ASSERT_TRUE(folder.CreateItem(id));
    ASSERT_TRUE(folder.SetProperty("PR_SUBJECT", subject));
    ASSERT_TRUE(folder.CommitItem());
  }

  // Opens its own handle, so changes that another handle has not yet stored do not show. Ids come
  // in the order of the folder's walk.
  std::vector<std::string> Ids(std::string_view name) const {
    std::vector<std::string> ids;
    const auto folder = sandbox_.Open(name);
    for (bool found = folder->FindFirstItem(); found; found = folder->FindNextItem()) {
      ids.push_back(folder->CurrentItem().Id());
    }
    return ids;
  }

  // A missing property reads as "", so a comparison with a non-empty text also proves that the
  // property is there.
  std::string Stored(std::string_view id, std::string_view property) const {
    const auto folder = sandbox_.Open("/Contacts");
    folder->SelectItem(id);
    return StoreItem_GetText(folder->CurrentItem(), property).value_or("");
  }

  ItemSandbox sandbox_;
};

TEST_F(StoreProviderTest, OpensAFolderOnlyAsWhatItHolds) {
  sandbox_.Write(sandbox_.ItemPath("Drafts", "A.MAI"), "Subject: a\r\n\r\n");
  // The folder's own kind wins over the requested one here: Tasks asked for as Calendar opens as
  // Tasks, and Calendar asked for as Mail opens as Calendar. The requests below give no folder at
  // all.
  EXPECT_EQ(sandbox_.Open("/Tasks", StoreKind::Calendar)->Location().Kind, StoreKind::Tasks);
  EXPECT_EQ(sandbox_.Open("/Calendar", StoreKind::Mail)->Location().Kind, StoreKind::Calendar);
  EXPECT_FALSE(sandbox_.Open("/Contacts", StoreKind::Calendar));
  EXPECT_FALSE(sandbox_.Open("/Drafts", StoreKind::Calendar));
  EXPECT_FALSE(sandbox_.Open("/Missing", StoreKind::Calendar));
  EXPECT_FALSE(sandbox_.Open("/../al/Calendar", StoreKind::Calendar));
}

TEST_F(StoreProviderTest, EditsInOneInstantGetDifferentStampsThatARebuildKeeps) {
  const FakeClock clock;
  // The first element spells out `std::pair` because the list takes its type from it; the bare
  // braces after it could not supply one.
  for (const auto& [name, id] : {std::pair("Contacts", "A.VCF"), {"Calendar", "A.CAL"}, {"Tasks", "A.TSK"}}) {
    const auto folder = sandbox_.Open(name);
    Add(*folder, id);
    const uint32_t first = folder->GetItemModifiedDate();
    // The clock has not been advanced since `Add`, so the second stamp can only be greater if
    // saving moves it past the first.
    folder->SetProperty("PR_SENSITIVITY", 2);
    ASSERT_TRUE(folder->Save());
    EXPECT_GT(folder->GetItemModifiedDate(), first) << name;
    // Item and file must carry the same time, since the file is what remains to take the stamp
    // from once the index is lost.
    EXPECT_EQ(StoreItem_GetModifiedTime(folder->CurrentItem()), GetFileModifiedFileTime(sandbox_.ItemPath(name, id)));

    sandbox_.LoseIndex(name);
    const auto rebuilt = sandbox_.Open(name);
    ASSERT_TRUE(rebuilt->SelectItem(id)) << name;
    EXPECT_EQ(rebuilt->GetItemModifiedDate(), folder->GetItemModifiedDate()) << name;
    EXPECT_EQ(StoreItem_GetText(rebuilt->CurrentItem(), "PR_SUBJECT"), "Subject") << name;
  }
}

TEST_F(StoreProviderTest, UnfinishedAndFailedWritesLeaveNothingBehind) {
  {
    const auto folder = sandbox_.Open("/Contacts");
    Add(*folder, "kept.vcf", "Old");
    // Refused are an id that is taken, in whatever case, the name `_index.xml`, a path that leaves
    // the folder, and an empty id.
    for (const auto id : {"KEPT.VCF", "kept.vcf", "_index.xml", "../a.vcf", ""}) EXPECT_FALSE(folder->CreateItem(id));
    // Saving an item without a single property succeeds, yet no item and no file may come of it.
    ASSERT_TRUE(folder->CreateItem("empty.vcf"));
    ASSERT_TRUE(folder->Save());
    {
      const FileFault fault(FileOperation::Write, ".vcf");
      folder->SelectItem("kept.vcf");
      // This change is still unsaved when the next item is created. As writes to .vcf files fail
      // within this block, "Old" must survive in the file and in the index.
      folder->SetProperty("PR_SUBJECT", "New");
      ASSERT_TRUE(folder->CreateItem("failed.vcf"));
      folder->SetProperty("PR_NOTE", "Note");
      EXPECT_FALSE(folder->CommitItem());
    }
    // The handle goes out of scope with this item uncommitted, which must discard it.
    ASSERT_TRUE(folder->CreateItem("dropped.vcf"));
    folder->SetProperty("PR_SUBJECT", "Never committed");
  }
  EXPECT_THAT(Ids("/Contacts"), ElementsAre("kept.vcf"));
  // The trailing star also finds names that go on after .vcf, such as leftovers of an interrupted
  // write.
  EXPECT_THAT(*ListNames(sandbox_.ItemPath("Contacts"), "*.vcf*"), ElementsAre("kept.vcf"));
  EXPECT_EQ(Stored("kept.vcf", "PR_SUBJECT"), "Old");
}

TEST_F(StoreProviderTest, TwoSnapshotsBothKeepTheirChangeToOneContact) {
  for (const bool deferred : {false, true}) {
    const std::string id = GetContactID();
    Add(*sandbox_.Open("/Contacts"), id);
    const auto first = sandbox_.Open("/Contacts");
    const auto second = sandbox_.Open("/Contacts");
    // Both handles select before either changes anything, so the second one's copy knows nothing
    // of the title that the first commits.
    ASSERT_TRUE(first->SelectItem(id) && second->SelectItem(id));
    first->DeferSaves(deferred);
    first->SetProperty("PR_TITLE", "Chief");
    second->SetProperty("PR_SPOUSE", "Bob");
    // The order matters: the title is committed first, then the stale second handle stores the
    // spouse, and the first closes last. Either handle writing back its whole copy would lose the
    // other's value.
    ASSERT_TRUE(first->CommitItem() && second->Close() && first->Close());

    EXPECT_EQ(Stored(id, "PR_TITLE") + Stored(id, "PR_SPOUSE"), "ChiefBob");
    // The card text has to be merged as well, not just the separate properties.
    EXPECT_THAT(Stored(id, "PR_BNP_VCARD"), AllOf(HasSubstr("TITLE:Chief"), HasSubstr("X-SPOUSE:Bob")));
  }
}

TEST_F(StoreProviderTest, LookupAndCreateAreOneStepUnderTheLock) {
  std::vector<std::jthread> threads;
  for (int i = 0; i < 4; ++i) {
    // Four threads try the same five uids, twenty attempts in all, and five contacts may result.
    // Without the lock around lookup and creation, two threads could both miss uid "1" and both
    // create it.
    threads.emplace_back([&] {
      for (const std::string uid : {"1", "2", "3", "4", "5"}) {
        const auto folder = sandbox_.Open("/Contacts");
        const StoreIndexLock outer(*folder);
        // The same thread takes the lock twice, so it must be reentrant; otherwise the thread
        // would wait for itself.
        const StoreIndexLock inner(*folder);
        if (folder->SelectItemByField("CONTACTUID", uid)) continue;
        EXPECT_TRUE(folder->CreateItem(GetContactID()) && folder->SetProperty("PR_CONTACTUID", uid) && folder->Save());
      }
    });
  }
  // Destroying a `jthread` joins it, so all creators are done before the items are counted.
  threads.clear();
  EXPECT_EQ(Ids("/Contacts").size(), 5u);
}

TEST_F(StoreProviderTest, DeletesFileAndRowEvenInMidWalk) {
  const auto folder = sandbox_.Open("/Calendar");
  for (const auto id : {"A.CAL", "B.CAL", "C.CAL", "D.CAL"}) Add(*folder, id, id);
  EXPECT_EQ(DeleteStoreItemByField("po", "jo", "/Calendar", "SUBJECT", "A.CAL", StoreKind::Calendar),
            DeleteResult::Deleted);
  // The same item again: it was found by its subject before, and its id must now be gone too.
  EXPECT_EQ(DeleteStoreItem("po", "jo", "/Calendar", "A.CAL", StoreKind::Calendar), DeleteResult::NotFound);
  {
    // A file that cannot be removed must keep its row, or B.CAL would be missing from the walk
    // below.
    const FileFault fault(FileOperation::Remove, "B.CAL", FileError::AccessDenied);
    EXPECT_EQ(DeleteStoreItem("po", "jo", "/Calendar", "B.CAL", StoreKind::Calendar), DeleteResult::Failed);
  }
  folder->DeferSaves(true);
  int deleted = 0;
  for (bool found = folder->FindFirstItem(); found; found = folder->FindNextItem()) {
    // Deletes the current item of the walk that is under way; the next step must still find its
    // successor. Of the four items A.CAL is gone and B.CAL survived its failure, which leaves
    // three to count.
    deleted += folder->DeleteItem(folder->CurrentItem().Id());
  }
  ASSERT_TRUE(folder->Close());
  EXPECT_EQ(deleted, 3);
  EXPECT_THAT(Ids("/Calendar"), IsEmpty());
  EXPECT_THAT(*ListNames(sandbox_.ItemPath("Calendar"), "*.CAL"), IsEmpty());
}

TEST_F(StoreProviderTest, TheFileAreaSeesNewFilesAndRenamesAndDeletesThem) {
  // Opened once while the file does not exist yet, so the second opening has to notice a file that
  // was put there behind its back.
  ASSERT_TRUE(sandbox_.Open("$FILEROOT", StoreKind::FileArea));
  const std::string path = sandbox_.Write("Postoffices/po/FILEROOT/jo/A.MAI", "Subject: a.txt\r\n\r\nbody");
  const auto files = sandbox_.Open("$FILEROOT", StoreKind::FileArea);
  ASSERT_TRUE(files->SelectItemByField("SUBJECT", "a.txt"));
  ASSERT_TRUE(files->SetProperty("SUBJECT", "b.txt") && files->Save());
  EXPECT_TRUE(files->SelectItemByField("SUBJECT", "b.txt"));
  // Removing the index entry in this area takes the file with it.
  EXPECT_TRUE(Lib_Direct_StoreIndex_RemoveItem("po", "jo", "$FILEROOT", "A.MAI"));
  EXPECT_FALSE(FileExists(path));
}

TEST_F(StoreProviderTest, TheFileAreaIsRescannedForItsChangeFlagInAnySpelling) {
  // On a file system that tells case apart these are two different names, and both must work as
  // the flag.
  for (const std::string_view flag : {"_CHANGE.DTY", "_change.dty"}) {
    ASSERT_TRUE(sandbox_.Open("$FILEROOT", StoreKind::FileArea));
    const std::string path = sandbox_.Write(JoinPath("Postoffices/po/FILEROOT/jo", flag), "");
    ASSERT_TRUE(sandbox_.Open("$FILEROOT", StoreKind::FileArea));
    EXPECT_FALSE(FileExists(path)) << flag << " is taken by the rescan that it asks for";
  }
}

}  // namespace
}  // namespace ombrelin
