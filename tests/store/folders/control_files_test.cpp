// The flag, lock, counter, size and option files of a folder.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/files.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "store/folders/flag_files.h"
#include "store/folders/folder_options.h"
#include "store/folders/folder_size.h"
#include "store/folders/folder_status.h"
#include "store/folders/index_file_lock.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

class ControlFiles : public testing::Test {
 protected:
  // The empty index matters: a folder without one counts as dirty whatever flags it has.
  ControlFiles() { sandbox_.Write(InInbox("_index.xml"), ""); }

  std::string InInbox(std::string_view name) const { return JoinPath(inbox_, name); }

  // Declared before the paths, which are built from it. With indexing off, no flag for changed
  // items would be written.
  Sandbox sandbox_{"[Services.HTTPMail]\n'Indexing Enabled' = 1"};
  const std::string mailbox_ = sandbox_.Path("Postoffices/po/MAILROOT/jo");
  const std::string inbox_ = JoinPath(mailbox_, "Inbox");
};

TEST_F(ControlFiles, AFlagStaysUntilItIsConsumedInEverySpelling) {
  EXPECT_FALSE(FilePathIsDirty(inbox_, DirtyFlag::Items, FlagFiles::Keep));
  SetDirtyFolderNotification("po", "jo", "inbox");
  EXPECT_EQ(sandbox_.Read(InInbox("_CHANGE.DTY")),
            "This file is a flag file that denotes that this folder has been changed");
  // Renaming the flag to lower case makes the queries below find it in a spelling other than the
  // one it was written in.
  ASSERT_TRUE(MoveFile(InInbox("_CHANGE.DTY"), InInbox("_change.dty")));
  // A query for one kind of flag must not consume another: the Items flag survives this Delete and
  // is still found on the next line.
  EXPECT_FALSE(FilePathIsDirty(inbox_, DirtyFlag::Subfolders, FlagFiles::Delete));
  EXPECT_TRUE(FilePathIsDirty(inbox_, DirtyFlag::Items, FlagFiles::Keep));
  EXPECT_TRUE(GetDirtyFolderNotification("po", "jo", "Inbox", FlagFiles::Delete));
  EXPECT_FALSE(FilePathIsDirty(inbox_, DirtyFlag::Items, FlagFiles::Keep));

  SetDirtyPathNotification(inbox_);
  TQ_MakePathDirty(inbox_);
  // One query for Any with Delete clears whatever both calls left; only the index remains.
  EXPECT_TRUE(FilePathIsDirty(inbox_, DirtyFlag::Any, FlagFiles::Delete));
  EXPECT_EQ(ListNames(inbox_).value_or({}), std::vector<std::string>{"_index.xml"});
  EXPECT_TRUE(FilePathIsDirty(mailbox_, DirtyFlag::Items, FlagFiles::Keep)) << "it has no index";
}

TEST_F(ControlFiles, WithoutIndexingEveryFolderIsDirtyAndNoneIsFlagged) {
  sandbox_.Configure("");
  SetDirtyFolderNotification("po", "jo", "Inbox");
  // TestDirtyFlag reports only a flag that exists, whereas FilePathIsDirty also answers yes when
  // there is no index to rely on.
  EXPECT_FALSE(TestDirtyFlag(inbox_, DirtyFlag::Items));
  EXPECT_TRUE(FilePathIsDirty(inbox_, DirtyFlag::Items, FlagFiles::Keep));
}

TEST_F(ControlFiles, NotifyFlagsAreConsumed) {
  const FakeClock clock;
  SetFolderNotification("po", "jo", "Inbox");
  EXPECT_TRUE(GetFolderNotification("po", "jo", "Inbox"));
  EXPECT_FALSE(GetFolderNotification("po", "jo", "Inbox"));
}

TEST_F(ControlFiles, TheNewestMessageFileCountsAndAllAreConsumed) {
  // The numbers are compared as numbers: 10 is the newest here, although "_3" and "_4" sort after
  // "_10" as text. The new file therefore becomes 11 and the older ones go.
  for (const char* name : {"_3.NEW", "_10.NEW", "_4.new"}) sandbox_.Write(JoinPath(mailbox_, name), name);
  // The second line is 3000 characters long and has no line end; it is missing from the headers
  // returned below.
  SetMessageNotification("po", "jo", "From: a\r\n" + std::string(3000, 'x'));
  EXPECT_EQ(ListNames(mailbox_, "*.NEW").value_or({}), std::vector<std::string>{"_11.NEW"});

  const NewMessages messages = GetNewMessageCount("po", "jo", "so far\n");
  // The count is the number in the newest file's name, not the number of files, of which there is
  // one.
  EXPECT_EQ(messages.Count, 11);
  EXPECT_EQ(messages.Headers, "so far\nFrom: a\r\n");
  EXPECT_EQ(FilePathNewMessageCount(mailbox_).Count, 0);
}

TEST_F(ControlFiles, AHeldIndexLockIsNeverTakenOver) {
  // This mode cuts the wait for a stale lock to a second, yet it must not let a second caller take
  // a lock that is still held in this process.
  sandbox_.Configure("[Providers]\n'Index Unblock Mode' = 1");
  const FakeClock clock;
  std::optional<IndexFileLock> held = WaitForAccessToIndexFile(InInbox(kIndexLockFile));
  ASSERT_TRUE(held);
  EXPECT_FALSE(WaitForAccessToIndexFile(InInbox(kIndexLockFile)));
  EXPECT_TRUE(held->UnBlockIndexFileAccess());
  EXPECT_FALSE(FileExists(InInbox(kIndexLockFile)));
}

TEST_F(ControlFiles, AnotherProgramsLockIsTakenOverOnceItIsStale) {
  const FakeClock clock;
  // Leaves a bare lock file, as another program would, and returns the whole seconds of fake time
  // that pass until the lock is obtained.
  const auto seconds_to_take = [&](std::string_view name) {
    sandbox_.Write(InInbox(name), "");
    const int64_t start = TickCount();
    EXPECT_TRUE(WaitForAccessToIndexFile(InInbox(name)));
    return (TickCount() - start) / 1000;
  };
  EXPECT_EQ(seconds_to_take(kIndexLockFile), 61);
  sandbox_.Configure("[Providers]\n'Index Unblock Mode' = 1");
  EXPECT_EQ(seconds_to_take(kIndexLockFile), 1);
  // The unblock mode shortens the wait for the index lock alone; the groups lock keeps the full 61
  // seconds.
  EXPECT_EQ(seconds_to_take(kGroupsLockFile), 61);

  const int64_t start = TickCount();
  // The directory does not exist, so no lock file can be made there. The call must give up at once
  // instead of waiting for the stale limit.
  EXPECT_FALSE(WaitForAccessToIndexFile(InInbox("missing/_index.blk")));
  EXPECT_EQ(TickCount(), start);
}

TEST_F(ControlFiles, CountersKeepTheirPlacesAndStayWithinTheMessageCount) {
  ASSERT_TRUE(
      SetCachedStatus("po", "jo", "Inbox", {.Deleted = -1, .Flagged = 9, .Messages = 2, .Seen = 5, .LastUID = 7}));
  // The record is thirteen four-byte numbers, low byte first, so a small value shows in the first
  // byte of its place. Deleted goes from -1 to 0 and Seen from 5 to 2, the message count, while
  // Flagged keeps its 9.
  std::string expected(52, '\0');
  expected[4 * 4] = 9;
  expected[6 * 4] = expected[7 * 4] = 2;
  expected[11 * 4] = 7;
  EXPECT_EQ(sandbox_.Read(InInbox(kFolderStatusFile)), expected);

  // The limit applies to reading too: the 100 put into the file comes back as a Recent of 2.
  expected[8 * 4] = 100;
  sandbox_.Write(InInbox(kFolderStatusFile), expected);
  EXPECT_EQ(GetCacheDetailsFromFile(InInbox(kFolderStatusFile)),
            (FOLDERSTATUSTYPE{.Flagged = 9, .Messages = 2, .Seen = 2, .Recent = 2, .LastUID = 7}));
  sandbox_.Write(InInbox(kFolderStatusFile), "short");
  EXPECT_EQ(GetCacheDetailsFromFile(InInbox(kFolderStatusFile)), std::nullopt);

  // Rewritten where it stands: what a longer file had past the record goes, and a shorter one is filled.
  for (const size_t length : {60, 8}) {
    sandbox_.Write(InInbox(kFolderStatusFile), std::string(length, '\x7f'));
    ASSERT_TRUE(SetCachedStatus("po", "jo", "Inbox", {.Messages = 2, .LastUID = 7}));
    EXPECT_EQ(sandbox_.Read(InInbox(kFolderStatusFile)).size(), 52U) << length;
  }
}

// Held under the folder's lock, the file is read once and rewritten through the same descriptor: what it held when
// opened decides whether and how much is written, as a fresh read would.
TEST_F(ControlFiles, CountersHeldFromReadToWriteAreWrittenAsAFreshReadWould) {
  const std::string file = InInbox(kFolderStatusFile);
  const FOLDERSTATUSTYPE counters{.Messages = 2, .LastUID = 7};
  ASSERT_TRUE(SetCachedStatus("po", "jo", "Inbox", counters));
  const std::string record = sandbox_.Read(file);

  struct Case {
    std::optional<std::string> before;  ///< nothing: no file
    // What Counters must return for that file: nothing when it is absent or shorter than a record,
    // while extra bytes after a record are ignored.
    std::optional<FOLDERSTATUSTYPE> read;
  };
  for (const Case& test : {Case{std::nullopt, std::nullopt}, Case{record, counters}, Case{record + "tail", counters},
                           Case{"short", std::nullopt}}) {
    const std::string name = test.before.value_or("none");
    if (test.before) {
      sandbox_.Write(file, *test.before);
    } else {
      ASSERT_TRUE(RemoveFile(file));
    }
    FolderStatusFile held(file);
    EXPECT_EQ(held.Counters(), test.read) << name;
    const FOLDERSTATUSTYPE next{.Messages = 3, .LastUID = 8};
    ASSERT_TRUE(held.Write(next)) << name;
    EXPECT_EQ(GetCacheDetailsFromFile(file), next) << name;
    EXPECT_EQ(sandbox_.Read(file).size(), 52U) << name;
    // This goes back to the first counters through the same object. Write must compare with what
    // it last wrote: in the cases that began with these counters, comparing with what was read on
    // opening would skip the write and leave the 3 and 8 in the file.
    ASSERT_TRUE(held.Write(counters)) << name;
    EXPECT_EQ(sandbox_.Read(file), record) << name;
  }

  // The counters as they were leave the file alone.
  FolderStatusFile held(file);
  // The fault is set after the file is opened. Equal counters succeed because nothing is written;
  // the different ones that follow fail, which proves that the fault was active.
  const FileFault fault(FileOperation::Write, std::string(kFolderStatusFile));
  EXPECT_TRUE(held.Write(counters));
  EXPECT_FALSE(held.Write({.Messages = 4}));
}

TEST_F(ControlFiles, SizesChangeOnlyWhereTheyAreCachedAndStopAtZero) {
  // Without a cached size there is nothing to adjust: the call reports false and must not create a
  // file holding only the difference.
  EXPECT_FALSE(UpdateMailboxSizeMetaData("po", "jo", 5, "Inbox", SizeUnit::Kilobytes));
  EXPECT_FALSE(FileExists(InInbox(kFolderSizeFile)));

  const std::string files = sandbox_.Write("Postoffices/po/FILEROOT/jo/_DIRSIZE.TMP", "40");
  ASSERT_TRUE(WriteFolderSize(mailbox_, 100) && WriteFolderSize(inbox_, 3));
  // Bytes are rounded to the nearest kilobyte, so -5000 counts as -5. The mailbox goes from 100 to
  // 95, and the Inbox from 3 to 0 rather than -2.
  EXPECT_TRUE(UpdateMailboxSizeMetaData("po", "jo", -5000, "\\Inbox", SizeUnit::Bytes));
  EXPECT_EQ(sandbox_.Read(JoinPath(mailbox_, kFolderSizeFile)), "95");
  EXPECT_EQ(sandbox_.Read(InInbox(kFolderSizeFile)), "0");
  // 511 bytes round to nothing and change no size, while the 512 below count as one kilobyte.
  EXPECT_FALSE(UpdateMailboxSizeMetaData("po", "jo", 511, "Inbox", SizeUnit::Bytes));
  EXPECT_TRUE(UpdateMailboxSizeMetaData("po", "jo", 1, "", SizeUnit::Kilobytes));
  EXPECT_TRUE(UpdateMailboxSizeMetaData("po", "jo", 512, "$FILEROOT/a", SizeUnit::Bytes));
  // The mailbox stands at 95 + 1 and the file area at 40 + 1; usage is the sum of the two.
  EXPECT_EQ(GetMailboxUsage("po", "jo"), 96 + 41);

  const FileFault fault(FileOperation::Write, "FILEROOT");
  EXPECT_FALSE(UpdateMailboxSizeMetaData("po", "jo", 1000, "$FILEROOT", SizeUnit::Kilobytes));
  // After a failed write the cached size is gone, so no outdated number stays behind to be added
  // up.
  EXPECT_FALSE(FileExists(files));
}

TEST_F(ControlFiles, OptionsHoldAnyTextAndADamagedFileIsLeftAlone) {
  ASSERT_TRUE(SetFolderOption("po", "jo", "Inbox", "displayname", "old"));
  EXPECT_EQ(sandbox_.Read(InInbox("_options.xml")), "<options><displayname>old</displayname></options>");
  // Written unescaped, this value would close its own element and bring in an option named x.
  ASSERT_TRUE(SetFolderOption("po", "jo", "Inbox", "displayname", "</displayname><x>&"));
  EXPECT_EQ(GetFolderOption("po", "jo", "Inbox", "displayname"), "</displayname><x>&");
  EXPECT_EQ(GetFolderOption("po", "jo", "Inbox", "x"), std::nullopt);
  EXPECT_FALSE(SetFolderOption("po", "jo", "Inbox", "a><b", "v"));

  // The list is cut off before its closing tag. Starting a new one would lose whatever options the
  // damaged file still holds, so the call fails and leaves it as it is.
  sandbox_.Write(InInbox("_options.xml"), "<options>");
  EXPECT_FALSE(SetFolderOption("po", "jo", "Inbox", "displayname", "new"));
  EXPECT_EQ(sandbox_.Read(InInbox("_options.xml")), "<options>");
}

TEST_F(ControlFiles, WritersAtOnceLoseNoSizeAndNoOption) {
  constexpr int kWriters = 6;
  ASSERT_TRUE(WriteFolderSize(mailbox_, 0));
  const auto option_of = [](int writer) { return "option" + std::to_string(writer); };
  std::vector<std::jthread> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    writers.emplace_back([&, writer] {
      EXPECT_TRUE(SetFolderOption("po", "jo", "Inbox", option_of(writer), "set"));
      // Each step reads, adds and writes back, so two writers that overlap without a lock would
      // lose a kilobyte, and the total would fall short of 600.
      for (int i = 0; i < 100; ++i) UpdateMailboxSizeMetaData("po", "jo", 1, std::nullopt, SizeUnit::Kilobytes);
    });
  }
  // Destroying the threads joins them, so the checks below run after the last write.
  writers.clear();
  EXPECT_EQ(ReadFolderSize(mailbox_), kWriters * 100);
  for (int writer = 0; writer < kWriters; ++writer) {
    EXPECT_EQ(GetFolderOption("po", "jo", "Inbox", option_of(writer)), "set");
  }
}

}  // namespace
}  // namespace ombrelin
