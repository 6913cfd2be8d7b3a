/*
 * Lists a mailbox's folders through the find-first, find-next and close calls, and compares the
 * names with the directories on disk and the tree file at the mailbox root. The fixture makes its
 * directories itself, so the first listing starts without a tree file. The tests then change
 * folders either with plain directory calls or through CreateMailboxFolder, and check what the
 * next listing shows and whether the tree file's stamp has moved.
 */
#include "store/folders/folder_tree.h"

#include <sys/stat.h>

#include <thread>

#include <gtest/gtest.h>

#include "foundation/files.h"
#include "foundation/locks.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "store/folders/folder_directories.h"
#include "store/folders/folder_enumeration.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using Names = std::vector<std::string>;

class FolderTree : public testing::Test {
 protected:
  FolderTree() {
    for (const char* folder : {"junk", "INBOX/DRAFTS"}) CreateDirectories(JoinPath(root_, folder));
  }

  static Names List(std::string folder) {
    STOREFOLDERTYPE record{.Mailbox = "jo", .Postoffice = "po", .RelativeFolderPath = std::move(folder)};
    Names names;
    // One record carries the search from call to call, so each name is copied out before the next
    // step; the close follows even when nothing was found.
    for (bool found = TLS_StoreFolderFindFirst(record); found; found = TLS_StoreFolderFindNext(record)) {
      names.push_back(record.FolderName);
    }
    TLS_StoreFolderFindClose(record);
    return names;
  }

  DosTime TreeStamp() const { return GetFileModifiedDate(tree_file_); }

  Sandbox sandbox_;
  const std::string root_ = sandbox_.Path("Postoffices/po/MAILROOT/jo");
  const std::string tree_file_ = JoinPath(root_, kFolderTreeFile);
};

TEST_F(FolderTree, OnlyTheRootShowsSpecialFoldersInTheirProperCase) {
  const BlockFileLock held_by_caller(JoinPath(root_, "_folder.blk"));
  EXPECT_EQ(List("\\"), (Names{"Inbox", "junk"}));
  EXPECT_EQ(sandbox_.Read(tree_file_),
            "<folderindex><folder><name><![CDATA[Inbox]]></name></folder>"
            "<folder><name><![CDATA[junk]]></name></folder></folderindex>");
  EXPECT_EQ(List("/Inbox"), Names{"DRAFTS"});
  EXPECT_EQ(List("missing"), Names{});
  EXPECT_EQ(List(".."), Names{});
}

TEST_F(FolderTree, ANewFolderShowsOnceFlaggedAndAVanishedOneAtOnce) {
  List("/");
  CreateDirectory(JoinPath(root_, "unflagged"));
  RemoveDirectory(JoinPath(root_, "junk"));
  EXPECT_EQ(List("/"), Names{"Inbox"});
  // Creating a folder through the store has the tree built again, so the directory made by a plain
  // call shows up with it.
  CreateMailboxFolder("po", "jo", "a & ]] b");
  EXPECT_EQ(List("/"), (Names{"a & ]] b", "Inbox", "unflagged"}));
  EXPECT_FALSE(FolderIndexNeedsRebuild(root_));
}

TEST_F(FolderTree, DirectoriesWithControlBytesAreRenamed) {
  // "taken\x01" would become "taken_", a name already in use, so the listing shows that name once
  // and the tree file records an error.
  for (const char* name : {"/be\x07ll", "/taken\x01", "/taken_"}) ASSERT_EQ(mkdir((root_ + name).c_str(), 0700), 0);
  EXPECT_EQ(List("/"), (Names{"be_ll", "Inbox", "junk", "taken_"}));
  EXPECT_NE(sandbox_.Read(tree_file_).find("taken_ (Error)"), std::string::npos);
}

TEST_F(FolderTree, EveryChangeAtAnyDepthMovesTheStampAndNoReadDoes) {
  const FakeClock clock;
  List("/");
  List("Inbox");
  DosTime stamp = TreeStamp();
  for (const char* folder : {"a", "Inbox/b", "Inbox/b/c"}) {
    CreateMailboxFolder("po", "jo", folder);
    List("/" + std::string(GetParentFromPath(folder)));
    // The exchange returns the stamp from before this folder was made and keeps the new one for
    // the next round.
    EXPECT_NE(std::exchange(stamp, TreeStamp()), TreeStamp()) << folder;
  }
  CreateMailboxFolder("po", "jo", "a", ForceCreation::Yes);
  for (const char* folder : {"/", "a", "junk", "Inbox", "Inbox/b"}) List(folder);
  EXPECT_EQ(TreeStamp(), stamp);

  sandbox_.Configure("'Update Root Folder Index When Updating Subfolders' = 0");
  CreateMailboxFolder("po", "jo", "Inbox/d");
  List("Inbox");
  EXPECT_EQ(TreeStamp(), stamp);
}

TEST_F(FolderTree, NeitherADamagedFileNorAFullDiskHidesTheFolders) {
  sandbox_.Write(tree_file_, "<folderindex><folder>");
  EXPECT_EQ(List("/"), (Names{"Inbox", "junk"}));

  CreateMailboxFolder("po", "jo", "new");
  {
    // With writes failing the tree file cannot be renewed, yet the listing must still include
    // "new", which was made just before.
    const FileFault fault(FileOperation::Write);
    EXPECT_FALSE(StoreFolder_CreateFolderIndex(root_, FolderLevel::MailboxRoot));
    EXPECT_EQ(List("/"), (Names{"Inbox", "junk", "new"}));
  }
  EXPECT_EQ(List("/"), (Names{"Inbox", "junk", "new"}));
}

TEST_F(FolderTree, FoldersMadeDuringRebuildsAreAllListed) {
  std::vector<std::jthread> makers;
  for (const char maker : {'a', 'b', 'c', 'd'}) {
    makers.emplace_back([maker] {
      for (int i = 0; i < 10; ++i) {
        CreateMailboxFolder("po", "jo", maker + std::to_string(i));
        List("/");
      }
    });
  }
  makers.clear();
  // Four makers of ten folders each, plus Inbox and junk, give 42; clearing the vector has joined
  // the threads first.
  EXPECT_EQ(List("/").size(), 42U);
}

}  // namespace
}  // namespace ombrelin
