#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <gmock/gmock.h>

#include "platform/file_system.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using testing::ElementsAre;

TEST(Paths, AnySeparatorAndCaseReachTheSameFile) {
  Sandbox box;
  const std::string real = box.Write("Po/MAILROOT/jo/Inbox/note.txt", "one");
  for (const std::string& path :
       {box.Path("po\\mailroot\\JO\\INBOX\\NOTE.TXT"), box.Path("Po//MAILROOT/./jo/inbox/note.txt"),
        std::string("po/mailroot/jo/inbox/Note.txt"), std::string("C:\\Po\\MailRoot\\jo\\Inbox\\note.txt")}) {
    EXPECT_EQ(RealPath(path).value_or(""), real) << path;
  }
  ASSERT_TRUE(ReplaceFile("PO/mailroot/jo/inbox/NOTE.txt", "two"));
  EXPECT_EQ(File::Open("po/mailroot/jo/inbox/NOTE.TXT", OpenMode::CreateNew).Error(), FileError::FileExists);
  EXPECT_EQ(CreateDirectory("po/mailroot/jo/INBOX").Error(), FileError::AlreadyExists);
  EXPECT_THAT(*ListNames("po/mailroot/jo/inbox"), ElementsAre("note.txt"));
  EXPECT_EQ(box.Read(real), "two");
  EXPECT_EQ(ReadFile("po/mailroot/jo/inbox/NOTE.TXT").value_or(""), "two");
}

TEST(Paths, ControlFilesAndItemsAreFoundInTheirUsualSpellings) {
  Sandbox box;
  const std::pair<const char*, const char*> cases[] = {
      {"_change.dty", "_CHANGE.DTY"},
      {"_INDEX.XML", "_index.xml"},
      {"_Access.XML", "_access.xml"},
      {"0123456789ABCDEF0123456789ABCDEF.vcf", "0123456789abcdef0123456789abcdef.VCF"},
  };
  for (const auto& [on_disk, asked] : cases) {
    const std::string real = box.Write(on_disk, "");
    EXPECT_EQ(RealPath(asked).value_or(""), real);
  }
}

TEST(Paths, FailuresHaveTheirNumbers) {
  Sandbox box;
  box.Write("a/file", "");
  const std::pair<std::string, FileError> cases[] = {
      {"a/none", FileError::FileNotFound},
      {"b/none", FileError::PathNotFound},
      {"a/file/x", FileError::PathNotFound},
      {"a", FileError::AccessDenied},
      {"a/../a/file", FileError::InvalidName},
      {"a\\..\\a\\file", FileError::InvalidName},
      {std::string("a/file\0x", 8), FileError::InvalidName},
      {"a/x\ny", FileError::InvalidName},
      {"a/what?", FileError::InvalidName},
      {"a/nul", FileError::InvalidName},
      {"", FileError::InvalidName},
      {"a/" + std::string(300, 'x'), FileError::NameTooLong},
  };
  for (const auto& [path, error] : cases) EXPECT_EQ(ReadFile(path).Error(), error) << path;
}

// A look at a version that changed within the clock's step may miss a change made in the same step.
TEST(FileVersions, SettleOnceTheClockIsPastTheirLastChangeWhateverTheirTimesSay) {
  Sandbox box;
  FakeClock clock;
  box.Write("f", "");
  ASSERT_TRUE(SetFileModifiedTime("f", kUnixEpoch));
  const auto version = GetFileInfo("f");
  ASSERT_TRUE(version);
  EXPECT_FALSE(IsSettledVersion(*version));
  clock.Advance(Seconds(3));
  EXPECT_TRUE(IsSettledVersion(*version));
}

TEST(Listing, IsSortedWithoutCaseAndKnowsTheOldPatterns) {
  Sandbox box;
  for (const char* name : {"d/b.VCF", "d/A.vcf", "d/c", "d/_1.NEW", "d/Sub/x"}) box.Write(name, "12345");
  EXPECT_THAT(*ListNames("d", "*.*"), ElementsAre("A.vcf", "b.VCF", "c", "Sub", "_1.NEW"));
  EXPECT_THAT(*ListNames("d", "*."), ElementsAre("c", "Sub"));
  EXPECT_THAT(*ListNames("d", "?.vcf"), ElementsAre("A.vcf", "b.VCF"));
  EXPECT_THAT(*ListNames("d", "*", EntryKind::Directories), ElementsAre("Sub"));
  EXPECT_EQ(ListDirectory("d", "_*.new")->at(0).Size, 5);
  EXPECT_EQ(ListNames("none").Error(), FileError::PathNotFound);
}

TEST(ReplaceFile, AFailureAtAnyStepLeavesTheOldFileAndNoLitter) {
  Sandbox box;
  box.Write("d/mail", "old");
  for (const auto step : {FileOperation::Write, FileOperation::Flush, FileOperation::Rename}) {
    const FileFault fault(step, "mail");
    EXPECT_EQ(ReplaceFile("d/mail", "something new").Error(), FileError::DiskFull);
    EXPECT_EQ(box.Read("d/mail"), "old");
    EXPECT_THAT(*ListNames("d"), ElementsAre("mail"));
  }
}

TEST(ReplaceFile, ReusesWhatACrashLeftAndHonoursItsOptions) {
  Sandbox box;
  box.Write("d/_key.work", "a long leftover");
  const FileTime time{kUnixEpoch.Ticks + 1'234'567'890'123'456};
  ASSERT_TRUE(ReplaceFile("d/key", "new", {.Modified = time}));
  EXPECT_EQ(box.Read("d/key"), "new");
  EXPECT_EQ(GetFileInfo("d/key")->Modified, time);
  EXPECT_EQ(ReplaceFile("d/KEY", "newer", {.MustBeNew = true}).Error(), FileError::AlreadyExists);
  EXPECT_THAT(*ListNames("d"), ElementsAre("key"));

  ASSERT_TRUE(ReplaceFile("d/secret", "s", {.OwnerOnly = true}));
  struct stat status = {};
  stat(box.Path("d/secret").c_str(), &status);
  EXPECT_EQ(status.st_mode & 0777, 0600U);
}

TEST(ReplaceFile, RacingWritersNeverShowAMixture) {
  Sandbox box;
  std::vector<std::jthread> writers;
  for (const char letter : {'a', 'b', 'c', 'd'}) {
    writers.emplace_back([letter] {
      for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(ReplaceFile("shared", std::string(letter * 100, letter), {.Flush = false}));
        const std::string seen = *ReadFile("shared");
        EXPECT_EQ(seen, std::string(seen.at(0) * 100, seen.at(0)));
      }
    });
  }
}

TEST(MoveFile, NeverOverwritesButMayChangeCase) {
  Sandbox box;
  box.Write("d/a", "a");
  box.Write("d/b", "b");
  ASSERT_TRUE(CreateDirectories("d/empty") && CreateDirectories("d/full/x"));
  EXPECT_EQ(MoveFile("d/a", "d/B").Error(), FileError::AlreadyExists);
  EXPECT_EQ(MoveFile("d/full", "d/empty").Error(), FileError::AlreadyExists);
  EXPECT_EQ(MoveFile("d/a", "none/a").Error(), FileError::PathNotFound);
  EXPECT_EQ(MoveFile("d/none", "d/c").Error(), FileError::FileNotFound);
  EXPECT_TRUE(MoveFile("d/a", "d/A"));
  EXPECT_THAT(*ListNames("d"), ElementsAre("A", "b", "empty", "full"));
}

TEST(CopyFile, CopiesAllBlocksAndTheTime) {
  Sandbox box;
  const std::string data = RandomBytes((2 << 20) + 17);
  box.Write("from", data);
  ASSERT_TRUE(CopyFile("from", "to"));
  EXPECT_TRUE(box.Read("to") == data);
  EXPECT_EQ(GetFileInfo("to")->Modified, GetFileInfo("from")->Modified);
}

TEST(RemoveRecursively, FollowsNoLink) {
  Sandbox box;
  box.Write("other/keep", "");
  box.Write("tree/a/b", "");
  ASSERT_EQ(symlink(box.Path("other").c_str(), box.Path("tree/link").c_str()), 0);
  EXPECT_TRUE(RemoveRecursively("tree"));
  EXPECT_TRUE(GetFileInfo("tree").NotFound());
  EXPECT_TRUE(GetFileInfo("other/keep"));
}

}  // namespace
}  // namespace ombrelin
