/*
 * Checks how a scan turns the message files of a folder into index rows, and what a later scan
 * keeps, updates or leaves alone. Each test puts files into a sandboxed folder and compares the
 * rows of successive cold reads. A change notification or Rescan::Always brings on a new scan.
 * Some tests watch or fail file operations through a hook that is shared by the whole process.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/files.h"
#include "store/folders/flag_files.h"
#include "support/indexed_folder.h"

namespace ombrelin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsSupersetOf;
using testing::Key;
using testing::Not;

class MessageScan : public testing::Test {
 protected:
  // Runs before the sandbox is destroyed. A hook may hold references to a test's locals, so it
  // must be gone before the clean-up or the next test touches files.
  ~MessageScan() override { SetFileFaultHook({}); }

  Sandbox sandbox_;
  IndexedFolder folder_{sandbox_};
};

TEST_F(MessageScan, IndexesMessagesInNameOrderAndSumsThemUp) {
  // Dropped first but expected to get UID 2, which shows that UIDs follow the names and not the
  // order of arrival. The lower-case extension counts as a message too.
  folder_.Drop("b.mai", ShortMessage("read", "X-Read: 1\r\nX-Priority: 1\r\n") + std::string(3000, 'x'));
  folder_.Drop("A.MAI", ShortMessage("list", "List-Unsubscribe: <x>\r\n"));
  // Names with a leading underscore and files with other extensions get no row.
  folder_.Drop("_C.MAI", ShortMessage("a working copy"));
  folder_.Drop("D.TXT", ShortMessage("no message"));

  auto rows = folder_.ColdRows();
  EXPECT_THAT(rows, ElementsAre(Key("A.MAI"), Key("b.mai")));
  EXPECT_THAT(rows["A.MAI"], IsSupersetOf(PropertyTexts{{"UID", "1"},
                                                        {"FLAGSTATUS", "$IsMailingList \\RECENT"},
                                                        {"READ", "0"},
                                                        {"IMPORTANCE", "3"},
                                                        {"SUBJECT", "list"},
                                                        {"TO", "Jo Example <jo@example.test>"}}));
  EXPECT_THAT(rows["b.mai"],
              IsSupersetOf(PropertyTexts{{"UID", "2"}, {"FLAGSTATUS", "\\SEEN"}, {"READ", "1"}, {"IMPORTANCE", "1"}}));
  EXPECT_EQ(folder_.Read("_DIRSIZE.TMP"), "3");
  EXPECT_EQ(GetCacheDetailsFromFile(folder_.Path("_FOLDER.DAT"))->Seen, 1);

  // Emptying the folder must not reset the UIDs: 1 and 2 were given out, so the next delivery gets
  // 3.
  RemoveFile(folder_.Path("A.MAI"));
  RemoveFile(folder_.Path("b.mai"));
  EXPECT_TRUE(folder_.ColdRows(Rescan::Always).empty());
  EXPECT_EQ(folder_.Read("_DIRSIZE.TMP"), "0");
  EXPECT_EQ(folder_.Deliver("E.MAI"), 3u);
}

TEST_F(MessageScan, ARescanThatFindsNothingOpensNoMessageAndMovesNoStamp) {
  folder_.Deliver("A.MAI");
  // The flag has to survive the rescan from the index alone, as no message may be opened for it.
  ASSERT_TRUE(folder_.ChangeFlags("A.MAI", "+SEEN"));
  const auto rows = folder_.ColdRows();
  const FileInfo file = *GetFileInfo(folder_.Path("_index.xml"));

  SetDirtyPathNotification(folder_.Path());
  // Returning None lets each operation go ahead, so the hook only watches for paths of messages.
  SetFileFaultHook([](FileOperation, std::string_view path) {
    EXPECT_FALSE(path.ends_with(".MAI"));
    return FileError::None;
  });
  EXPECT_EQ(folder_.ColdRows(), rows);
  // An index without changes is not written again, but the change mark must still be cleared, or
  // each open would scan anew.
  EXPECT_TRUE(GetFileInfo(folder_.Path("_index.xml"))->SameVersion(file));
  EXPECT_FALSE(folder_.Has("_CHANGE.DTY"));
}

TEST_F(MessageScan, AChangedFileKeepsItsFlagsAndGetsANewStamp) {
  folder_.Deliver("A.MAI", "\\FLAGGED");
  auto before = folder_.ColdRows()["A.MAI"];
  // The old modification time is put back after the file is replaced, so the scan has to notice
  // the change by something else.
  const FileTime same_time = *GetFileModifiedFileTime(folder_.Path("A.MAI"));
  folder_.Drop("A.MAI", ShortMessage("another subject"));
  SetFileModifiedTime(folder_.Path("A.MAI"), same_time);

  auto after = folder_.ColdRows(Rescan::Always)["A.MAI"];
  EXPECT_EQ(after["SUBJECT"], "another subject");
  EXPECT_EQ(after["FLAGSTATUS"], before["FLAGSTATUS"]);
  // The row gets a new date although the file's time is the same as before. A further scan must
  // then leave the row alone, and not take the file for changed again.
  EXPECT_NE(after["MODIFIEDDATE"], before["MODIFIEDDATE"]);
  EXPECT_EQ(folder_.ColdRows(Rescan::Always)["A.MAI"], after);
}

TEST_F(MessageScan, MailThatArrivesDuringAScanIsNotHidden) {
  folder_.Drop("A.MAI", ShortMessage("first"));
  SetDirtyPathNotification(folder_.Path());
  bool arrived = false;
  SetFileFaultHook([&](FileOperation, std::string_view path) {
    // The exchange lets the second message arrive just once, at the first operation on A.MAI, when
    // the scan is already under way.
    if (path.ends_with("/A.MAI") && !std::exchange(arrived, true)) {
      folder_.Drop("B.MAI", ShortMessage("second"));
      SetDirtyPathNotification(folder_.Path());
    }
    return FileError::None;
  });
  // The first scan misses B.MAI, and the second finds it only if the mark set during the first is
  // still there. A scan that cleared the mark at its end would hide the message.
  EXPECT_EQ(folder_.ColdRows().size(), 1u);
  EXPECT_EQ(folder_.ColdRows().size(), 2u);
}

TEST_F(MessageScan, OnAFullDiskTheFolderOpensAndStaysFlagged) {
  folder_.Drop("A.MAI", ShortMessage("s"));
  // Only the index file fails to be written. The rows are still returned from memory, and the mark
  // stays so that a later open tries again.
  const FileFault fault(FileOperation::Write, "_index.xml");
  EXPECT_EQ(folder_.ColdRows().size(), 1u);
  EXPECT_TRUE(folder_.Has("_CHANGE.DTY"));
}

TEST_F(MessageScan, StopsBeforeTheRowLimitAndClearsBrandingHeaders) {
  // With a limit of 3 the scan stops at two rows, so C.MAI is left out.
  sandbox_.Configure("\"Maximum Index Rows\" = 3\n\"UID Branding Enabled\" = 1");
  for (const auto* id : {"A.MAI", "B.MAI", "C.MAI"}) folder_.Drop(id, ShortMessage(id, "X-TQTempFlags: \\DRAFT\r\n"));

  auto rows = folder_.ColdRows();
  EXPECT_THAT(rows, ElementsAre(Key("A.MAI"), Key("B.MAI")));
  // The flag moves from the header into the row before the header is removed. The file then
  // differs from what was scanned, yet a rescan must neither lose the flag nor alter the row.
  EXPECT_EQ(rows["A.MAI"]["FLAGSTATUS"], "\\DRAFT \\RECENT");
  EXPECT_THAT(folder_.Read("A.MAI"), Not(HasSubstr("X-TQTempFlags")));
  EXPECT_EQ(folder_.ColdRows(Rescan::Always), rows);
}

}  // namespace
}  // namespace ombrelin
