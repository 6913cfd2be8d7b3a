/*
 * Exercises the file layer on real files in a sandbox: finding paths in another spelling, reading,
 * listing, replacing, moving, copying and removing. Many tests change the disk directly with
 * system or standard library calls, to stand for another process, and then ask the layer what it
 * sees. Kept directory listings, seen folders and open descriptors are the shared state that such
 * changes could make stale. Replacement goes through a working copy named "_name.work", which
 * several tests plant or look for.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <tuple>

#include <gmock/gmock.h>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/seen_folders.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

TEST(Paths, AnySeparatorAndCaseReachTheSameFile) {
  Sandbox box;
  const std::string real = box.Write("Po/MAILROOT/jo/Inbox/note.txt", "one");
  // Backslashes, doubled slashes, a "." step, a path relative to the sandbox and a drive letter
  // must all lead to the one file on disk.
  for (const std::string& path :
       {box.Path("po\\mailroot\\JO\\INBOX\\NOTE.TXT"), box.Path("Po//MAILROOT/./jo/inbox/note.txt"),
        std::string("po/mailroot/jo/inbox/Note.txt"), std::string("C:\\Po\\MailRoot\\jo\\Inbox\\note.txt")}) {
    EXPECT_EQ(RealPath(path).value_or(""), real) << path;
  }
  ASSERT_TRUE(ReplaceFile("PO/mailroot/jo/inbox/NOTE.txt", "two"));
  // A clash is reported by two different errors: FileExists when a file is opened as new,
  // AlreadyExists when a directory is made.
  EXPECT_EQ(File::Open("po/mailroot/jo/inbox/NOTE.TXT", OpenMode::CreateNew).Error(), FileError::FileExists);
  EXPECT_EQ(CreateDirectory("po/mailroot/jo/INBOX").Error(), FileError::AlreadyExists);
  // The replacement above used another spelling, yet it kept the name on disk and made no second
  // file beside it.
  EXPECT_THAT(*ListNames("po/mailroot/jo/inbox"), ElementsAre("note.txt"));
  EXPECT_EQ(box.Read(real), "two");
  EXPECT_EQ(ReadFile("po/mailroot/jo/inbox/NOTE.TXT").value_or(""), "two");
}

TEST(Paths, ControlFilesAndItemsAreFoundInTheirUsualSpellings) {
  Sandbox box;
  // The first of each pair is the name on disk, the second the name asked for. Control files occur
  // in either case, and so do item names of 32 hex digits.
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

// A large directory's names are kept between searches: what this process changes there, and what another program
// changes, must show in the next search all the same.
TEST(Paths, AKeptListingOfALargeDirectoryFollowsEveryChange) {
  Sandbox box;
  // Enough entries to make the directory a large one, whose names are kept.
  for (int n = 0; n < 600; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "big/%032X.MAI", n);
    box.Write(name, "");
  }
  box.Write("big/Letters/x", "");
  // RealPath keeps the asked spelling for a last part that it cannot find. So a result equal to
  // the argument means that the name is missing, while another spelling shows that the disk's name
  // was found.
  const auto spelt = [&](std::string_view name) {
    return std::string(GetFileNameFromPath(RealPath(box.Path("big/") + std::string(name)).value_or("")));
  };
  // This first search fills the kept listing; the changes below would otherwise meet none that
  // could be stale.
  ASSERT_EQ(spelt("LETTERS"), "Letters");

  ASSERT_TRUE(CreateDirectory(box.Path("big/Notes")));
  EXPECT_EQ(spelt("notes"), "Notes");
  ASSERT_TRUE(MoveFile(box.Path("big/Notes"), box.Path("big/Other")));
  EXPECT_EQ(spelt("notes"), "notes");
  EXPECT_EQ(spelt("OTHER"), "Other");
  ASSERT_TRUE(ReplaceFile(box.Path("big/Report.pdf"), "pdf"));
  EXPECT_EQ(spelt("REPORT.PDF"), "Report.pdf");
  ASSERT_TRUE(RemoveFile(box.Path("big/Report.pdf")));
  EXPECT_EQ(spelt("REPORT.PDF"), "REPORT.PDF");
  // Two spellings of one name: the least is found while both are there, and the other once that one has gone.
  ASSERT_EQ(mkdir(box.Path("big/other").c_str(), 0777), 0);
  EXPECT_EQ(spelt("OTHER"), "Other");
  ASSERT_TRUE(RemoveDirectory(box.Path("big/Other")));
  EXPECT_EQ(spelt("OTHER"), "other");
  ASSERT_EQ(rename(box.Path("big/Letters").c_str(), box.Path("big/Mail").c_str()), 0);
  EXPECT_EQ(spelt("letters"), "letters");
  EXPECT_EQ(spelt("MAIL"), "Mail");
}

// A large directory's names are kept from one look to the next: what another process changes there must show.
TEST(Paths, ALargeDirectoryIsSeenAsItIsWhoeverChangesIt) {
  Sandbox box;
  const std::filesystem::path big = box.Path("top/big");
  std::filesystem::create_directories(big);
  for (int n = 0; n < 300; ++n) std::ofstream(big / ("n" + std::to_string(n) + ".txt"));
  const auto found = [&](std::string_view asked) { return RealPath(box.Path(asked)).value_or(""); };
  // Puts the names into the kept listing before others change the directory.
  EXPECT_EQ(found("top/BIG/N5.TXT"), (big / "n5.txt").string());

  // Three changes are made with the standard library and the fourth with the layer, so both ways
  // of noticing a change are needed at once.
  std::ofstream(big / "Late.txt");
  std::filesystem::remove(big / "n7.txt");
  std::filesystem::rename(big / "n8.txt", big / "Moved.txt");
  ASSERT_TRUE(ReplaceFile(box.Path("top/big/Ours.txt"), ""));
  // N7.TXT and n8.TXT come back as asked, because their files have been removed or renamed.
  const std::pair<const char*, std::filesystem::path> cases[] = {
      {"top/big/LATE.TXT", big / "Late.txt"}, {"top/big/N7.TXT", big / "N7.TXT"},
      {"top/big/n8.TXT", big / "n8.TXT"},     {"top/big/moved.TXT", big / "Moved.txt"},
      {"top/big/OURS.TXT", big / "Ours.txt"},
  };
  for (const auto& [asked, real] : cases) EXPECT_EQ(found(asked), real.string()) << asked;

  // Of several spellings every process takes the first in byte order.
  std::ofstream(big / "late.TXT");
  EXPECT_EQ(found("top/big/late.txt"), (big / "Late.txt").string());
  // The order is LATE.txt, Late.txt, late.TXT: the second letter decides between the first two,
  // the first letter puts the last one behind. A later arrival can therefore take over from a name
  // found before.
  std::ofstream(big / "LATE.txt");
  EXPECT_EQ(found("top/big/late.txt"), (big / "LATE.txt").string());

  // A directory made again under the same path is a new one, whether the old one went or its parent moved.
  for (const bool parent_moves : {false, true}) {
    // In the second round the old directory still exists under "elsewhere", unchanged itself, so
    // its own state gives no hint that the path now leads to another one.
    if (parent_moves) {
      std::filesystem::rename(box.Path("top"), box.Path("elsewhere"));
    } else {
      std::filesystem::remove_all(big);
    }
    std::filesystem::create_directories(big);
    std::ofstream(big / "n1.txt");
    EXPECT_EQ(found("top/big/N1.TXT"), (big / "n1.txt").string());
    // The new directory holds n1.txt alone; finding n5.txt here would mean that the old listing
    // had answered.
    EXPECT_EQ(found("top/big/N5.TXT"), (big / "N5.TXT").string());
    // Filling it again shows that the new directory's growth is followed, and leaves a large
    // directory for the next round.
    for (int n = 2; n < 300; ++n) std::ofstream(big / ("n" + std::to_string(n) + ".txt"));
    EXPECT_EQ(found("top/big/N5.TXT"), (big / "n5.txt").string());
  }
}

TEST(Paths, ANameIsWhatFollowsTheLastSeparatorOfEitherKind) {
  // A path that ends in a separator has an empty name, not the name of its last folder.
  for (const auto& [path, name] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"a/b\\c.txt", "c.txt"}, {"a\\b/c", "c"}, {"c.txt", "c.txt"}, {"a/", ""}, {"/", ""}, {"", ""}}) {
    EXPECT_EQ(GetFileNameFromPath(path), name) << path;
  }
}

TEST(Paths, FailuresHaveTheirNumbers) {
  Sandbox box;
  box.Write("a/file", "");
  // A missing last part and a missing or unusable folder have different errors. A ".." is refused
  // even where it would lead to a file that exists. The explicit length of 8 keeps the zero byte
  // and the "x" after it in the string, which would otherwise end at "a/file".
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

TEST(Paths, TimesAndFlushesReachAFileSpeltOtherwise) {
  Sandbox box;
  const std::string real = box.Write("Area/Jo/_index.stamp", "");
  // The time must land on the existing stamp, not on a new file in the asked spelling; the next
  // line reads it back through the real path.
  ASSERT_TRUE(SetFileModifiedTime("area/JO/_INDEX.STAMP", kUnixEpoch));
  EXPECT_EQ(GetFileInfo(real)->Modified, kUnixEpoch);
  EXPECT_TRUE(SetFileModifiedTime("area/jo/_none.stamp", kUnixEpoch).NotFound());
  EXPECT_TRUE(FlushDirectory("AREA/jo"));
  EXPECT_TRUE(FlushDirectory("area/none").NotFound());
}

TEST(Files, ReadsOfAnyLengthStopAtTheEnd) {
  Sandbox box;
  box.Write("f", "0123456789");
  box.Write("d/x", "");
  auto file = File::Open("f", OpenMode::Read);
  ASSERT_TRUE(file);
  // Reading past the end is no error: six bytes in, a request for 100 gives the last four, and at
  // or beyond the end the result is an empty string.
  const std::tuple<int64_t, size_t, std::string> cases[] = {
      {0, 4, "0123"}, {6, 100, "6789"}, {10, 3, ""}, {20, 3, ""}, {2, 1 << 20, "23456789"}, {30, 1 << 20, ""},
  };
  for (const auto& [offset, length, text] : cases)
    EXPECT_EQ(file->ReadAt(offset, length).value_or("?"), text) << offset;
  // A negative offset is an error and is not taken as the start of the file.
  EXPECT_EQ(file->ReadAt(-1, 4).Error(), FileError::DeviceFault);
  // Around the first block, past which a read looks at the size.
  std::string long_text;
  // Running numbers make most stretches of the text differ, so a block taken from the wrong place
  // would be noticed.
  for (int i = 0; long_text.size() < 10'000; ++i) long_text += std::to_string(i) + ',';
  for (const size_t size : {size_t{4095}, size_t{4096}, size_t{4097}, long_text.size()}) {
    box.Write("long", long_text.substr(0, size));
    const auto long_file = File::Open("long", OpenMode::Read);
    ASSERT_TRUE(long_file);
    const std::tuple<int64_t, size_t> reads[] = {{0, std::string::npos}, {0, 4096}, {1, 5000}, {4096, 1 << 20}};
    for (const auto& [offset, length] : reads) {
      // The offset is capped at the size because substr throws beyond it. With size 4097, the read
      // from 4096 expects one byte; with 4095 it expects none.
      const std::string expected = long_text.substr(0, size).substr(std::min<size_t>(offset, size), length);
      EXPECT_EQ(long_file->ReadAt(offset, length).value_or("?"), expected) << size << " from " << offset;
    }
  }
  // Opening a directory succeeds and the read is what fails, with the same error for short and
  // long reads.
  auto directory = File::Open("d", OpenMode::Read);
  ASSERT_TRUE(directory);
  for (const size_t length : {size_t{4}, size_t{1} << 20}) {
    EXPECT_EQ(directory->ReadAt(0, length).Error(), FileError::AccessDenied) << length;
  }
}

TEST(Paths, AFileOpenedToWriteTakesTheSpellingThatIsThere) {
  Sandbox box;
  // Each mode opens the file twice, in two spellings. Appending adds to the old text and gives
  // "oldxx"; overwriting empties the file on each open, so a single "x" is left.
  for (const OpenMode mode : {OpenMode::Append, OpenMode::Overwrite}) {
    const std::string real = box.Write("Flags/_CHANGE.DTY", "old");
    for (const char* path : {"Flags/_CHANGE.DTY", "flags/_change.dty"}) {
      auto file = File::Open(path, mode);
      ASSERT_TRUE(file) << path;
      ASSERT_TRUE(file->Write("x"));
    }
    EXPECT_THAT(*ListNames("Flags"), ElementsAre("_CHANGE.DTY"));
    EXPECT_EQ(box.Read(real), mode == OpenMode::Append ? "oldxx" : "x");
    // The folder is emptied so that the next open has no file to find and must create one.
    ASSERT_TRUE(RemoveFile(real));
    ASSERT_TRUE(File::Open("flags/_New.dty", mode));
    EXPECT_THAT(*ListNames("Flags"), ElementsAre("_New.dty")) << "a new file is made as given, in the folder found";
    ASSERT_TRUE(RemoveFile("Flags/_New.dty"));
  }
}

TEST(SeenFolders, AFolderFoundAsSpeltIsNotLookedAtAgainWithinItsScope) {
  Sandbox box;
  box.Write("Area/jo/file", "");
  {
    const SeenFoldersScope scope;
    // Scopes may be nested; the inner one must not disturb what the outer one keeps.
    const SeenFoldersScope inner;
    EXPECT_TRUE(IsFolder("Area/jo"));
    EXPECT_TRUE(IsFolder("AREA/JO")) << "found in another spelling";
    EXPECT_FALSE(IsFolder("Area/jo/file"));
    // Behind the library's back, as another machine would.
    ASSERT_EQ(unlink(box.Path("Area/jo/file").c_str()), 0);
    ASSERT_EQ(rmdir(box.Path("Area/jo").c_str()), 0);
    // The folder is gone by now, and the answer is knowingly out of date: within a scope, a folder
    // once found counts as there.
    EXPECT_TRUE(IsFolder("Area/jo"));
    EXPECT_FALSE(IsFolder("AREA/JO")) << "only the spelling that was found as it stands is kept";
    // Going by the kept folder alone, this would be FileNotFound; looking again finds that the
    // folder itself is missing.
    EXPECT_EQ(GetFileInfo("Area/jo/none").Error(), FileError::PathNotFound) << "failures look again";
  }
  // With the scope's end the kept answers are dropped, and the disk decides again.
  EXPECT_FALSE(IsFolder("Area/jo"));
  ASSERT_TRUE(CreateDirectories("Area/jo"));
  const SeenFoldersScope scope;
  EXPECT_TRUE(IsFolder("Area/jo"));
  // Unlike the direct rmdir above, a removal through the layer must show at once, even inside the
  // scope.
  ASSERT_TRUE(RemoveDirectory("Area/jo"));
  EXPECT_FALSE(IsFolder("Area/jo")) << "a removal forgets what was seen";
  ASSERT_TRUE(CreateDirectories("Area/jo"));
  EXPECT_TRUE(IsFolder("Area/jo"));
  ASSERT_TRUE(MoveFile("Area/jo", "Area/al"));
  EXPECT_FALSE(IsFolder("Area/jo")) << "so does a move";
}

// Within a scope the calls go through descriptors of the folders used before; what they answer must not change.
TEST(SeenFolders, CallsInAFolderRemovedMeanwhileFailAsThoseByPathWould) {
  using Operation = std::function<FileError()>;
  // Each operation is reduced to its error, None on success, so that quite different calls can be
  // compared. They touch the folder itself, a file in it or the folder below, since each may be
  // reached through a different descriptor.
  const std::pair<const char*, Operation> operations[] = {
      {"replace", [] { return ReplaceFile("Area/jo/new", "x").Error(); }},
      {"open", [] { return File::Open("Area/jo/file", OpenMode::Read).Error(); }},
      {"create", [] { return File::Open("Area/jo/new", OpenMode::CreateNew).Error(); }},
      {"append", [] { return AppendToFile("Area/jo/new", "x").Error(); }},
      {"look", [] { return GetFileInfo("Area/jo/file").Error(); }},
      {"look at the folder", [] { return GetFileInfo("Area/jo").Error(); }},
      {"look at the folder below", [] { return GetFileInfo("Area/jo/sub/").Error(); }},
      {"list", [] { return ListNames("Area/jo").Error(); }},
      {"list below", [] { return ListNames("Area/jo/sub").Error(); }},
      {"make folder", [] { return CreateDirectory("Area/jo/sub").Error(); }},
      {"remove", [] { return RemoveFile("Area/jo/file").Error(); }},
      {"move", [] { return MoveFile("Area/jo/file", "Area/file").Error(); }},
      {"move in", [] { return MoveFile("Area/other", "Area/jo/other").Error(); }},
      {"time", [] { return SetFileModifiedTime("Area/jo/file", kUnixEpoch).Error(); }},
      {"flush", [] { return FlushDirectory("Area/jo").Error(); }},
      {"flush below", [] { return FlushDirectory("Area/jo/sub").Error(); }},
  };
  for (const auto& [name, operation] : operations) {
    // Filled by the pass without a scope, which has to come first: its error is the measure for
    // the pass within a scope, so no expected errors are written down here.
    std::optional<FileError> by_path;
    for (const bool in_scope : {false, true}) {
      // Each pass gets a new sandbox, as the folder is removed in it and some operations could
      // leave files behind.
      Sandbox box;
      box.Write("Area/jo/sub/file", "");
      box.Write("Area/jo/file", "");
      box.Write("Area/other", "");
      std::optional<SeenFoldersScope> scope;
      // The optional lets the scope start in one pass only and still last until the operation has
      // run.
      if (in_scope) scope.emplace(SeenFoldersScope::Descriptors::Always);
      ASSERT_TRUE(ListNames("Area/jo/sub")) << "the folders are used, and their descriptors kept";
      ASSERT_TRUE(GetFileInfo("Area/jo/file"));
      // Behind the library's back, as another machine would.
      std::filesystem::remove_all(box.Path("Area/jo"));
      const FileError error = operation();
      if (in_scope) {
        EXPECT_EQ(error, by_path.value_or(FileError::None)) << name;
      } else {
        by_path = error;
      }
      // Operations that create something must not bring the removed folder back.
      EXPECT_FALSE(std::filesystem::exists(box.Path("Area/jo"))) << name;
    }
  }
}

TEST(SeenFolders, WhatTheThreadRemovesOrMovesIsNotReachedThroughItsOldDescriptors) {
  Sandbox box;
  const SeenFoldersScope scope(SeenFoldersScope::Descriptors::Always);
  box.Write("Area/jo/sub/file", "");
  // This write uses the folder, so a descriptor of it may be kept. Every round below then puts a
  // new folder at the same path by removing or moving the old one; a write through the old
  // descriptor would end up in a folder that is no longer there.
  ASSERT_TRUE(ReplaceFile("Area/jo/sub/file", "one"));
  ASSERT_TRUE(RemoveRecursively("Area/jo"));
  ASSERT_TRUE(CreateDirectories("Area/jo/sub"));
  ASSERT_TRUE(ReplaceFile("Area/jo/sub/file", "two"));
  EXPECT_EQ(box.Read("Area/jo/sub/file"), "two");
  ASSERT_TRUE(MoveFile("Area/jo", "Area/al"));
  ASSERT_TRUE(CreateDirectories("Area/jo/sub"));
  ASSERT_TRUE(ReplaceFile("Area/jo/sub/file", "three"));
  EXPECT_EQ(box.Read("Area/jo/sub/file"), "three");
  // Had the third write followed the old descriptor into the moved folder, "three" would stand
  // here.
  EXPECT_EQ(box.Read("Area/al/sub/file"), "two");
  ASSERT_TRUE(RemoveFile("Area/jo/sub/file"));
  ASSERT_TRUE(RemoveDirectory("Area/jo/sub"));
  ASSERT_TRUE(CreateDirectory("Area/jo/sub"));
  ASSERT_TRUE(ReplaceFile("Area/jo/sub/file", "four"));
  EXPECT_EQ(box.Read("Area/jo/sub/file"), "four");
}

// A look at a version that changed within the clock's step may miss a change made in the same step.
TEST(FileVersions, SettleOnceTheClockIsPastTheirLastChangeWhateverTheirTimesSay) {
  Sandbox box;
  FakeClock clock;
  box.Write("f", "");
  // The modified time is set far into the past, so it cannot be what makes the version unsettled.
  // The time of the last change is kept by the system and is still recent.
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
  // "*.*" also takes names without a dot, and "*." takes nothing but those. The underscore sorts
  // after the letters, which fits a comparison in capitals: "_" is 0x5F and "Z" is 0x5A.
  EXPECT_THAT(*ListNames("d", "*.*"), ElementsAre("A.vcf", "b.VCF", "c", "Sub", "_1.NEW"));
  EXPECT_THAT(*ListNames("d", "*."), ElementsAre("c", "Sub"));
  EXPECT_THAT(*ListNames("d", "?.vcf"), ElementsAre("A.vcf", "b.VCF"));
  EXPECT_THAT(*ListNames("d", "*", EntryKind::Directories), ElementsAre("Sub"));
  // Each file was written with the five bytes "12345", and the pattern matches "_1.NEW" without
  // regard to case.
  EXPECT_EQ(ListDirectory("d", "_*.new")->at(0).Size, 5);
  EXPECT_EQ(ListNames("none").Error(), FileError::PathNotFound);
  // "*" takes every name, also one without a dot; as found, the same entries come in the directory's order.
  EXPECT_THAT(*ListNames("d"), ElementsAre("A.vcf", "b.VCF", "c", "Sub", "_1.NEW"));
  const auto as_found = ListDirectory("d", "*", EntryKind::Any, ListingOrder::AsFound);
  ASSERT_TRUE(as_found);
  std::vector<std::string> found;
  for (const FileInfo& entry : *as_found) found.push_back(entry.Name);
  EXPECT_THAT(found, UnorderedElementsAre("A.vcf", "b.VCF", "c", "Sub", "_1.NEW"));
  EXPECT_EQ(ListDirectory("none", "*", EntryKind::Any, ListingOrder::AsFound).Error(), FileError::PathNotFound);
}

TEST(ReplaceFile, AFailureAtAnyStepLeavesTheOldFileAndNoLitter) {
  Sandbox box;
  box.Write("d/mail", "old");
  for (const auto step : {FileOperation::Write, FileOperation::Flush, FileOperation::Rename}) {
    // The fault lasts for one turn of the loop, so one step fails at a time. Its text "mail" also
    // occurs in "_mail.work", the name under which the new content is written.
    const FileFault fault(step, "mail");
    EXPECT_EQ(ReplaceFile("d/mail", "something new").Error(), FileError::DiskFull);
    EXPECT_EQ(box.Read("d/mail"), "old");
    // Neither the working copy nor any part of it may stay behind after the error.
    EXPECT_THAT(*ListNames("d"), ElementsAre("mail"));
  }
}

TEST(ReplaceFile, ReusesWhatACrashLeftAndHonoursItsOptions) {
  Sandbox box;
  // This is the working name for "key", as a dead writer would leave it. It is longer than the new
  // text, so a copy that was reused without being emptied would show its tail.
  box.Write("d/_key.work", "a long leftover");
  // The ticks are tenths of a microsecond, and the last digit is not zero: a time rounded to
  // microseconds would not compare equal.
  const FileTime time{kUnixEpoch.Ticks + 1'234'567'890'123'456};
  ASSERT_TRUE(ReplaceFile("d/key", "new", {.Modified = time}));
  EXPECT_EQ(box.Read("d/key"), "new");
  EXPECT_EQ(GetFileInfo("d/key")->Modified, time);
  // "KEY" counts as taken by "key", so a new name must differ in more than case.
  EXPECT_EQ(ReplaceFile("d/KEY", "newer", {.MustBeNew = true}).Error(), FileError::AlreadyExists);
  EXPECT_THAT(*ListNames("d"), ElementsAre("key"));

  ASSERT_TRUE(ReplaceFile("d/secret", "s", {.OwnerOnly = true}));
  // Starts at zero so that a failed stat leaves mode 0 and the check below fails.
  struct stat status = {};
  stat(box.Path("d/secret").c_str(), &status);
  EXPECT_EQ(status.st_mode & 0777, 0600U);
}

TEST(ReplaceFile, ALeftoverThatIsAnotherNameOfTheFileIsNotEmptied) {
  Sandbox box;
  box.Write("d/kept", "committed");
  // Where a new name is made as a second link, a crash before the copy's name is removed leaves both on one file.
  ASSERT_EQ(link(box.Path("d/kept").c_str(), box.Path("d/_kept.work").c_str()), 0);
  // The write fails after the working copy was opened. If the leftover were emptied and used
  // again, the committed text would be lost through the shared file before a single new byte was
  // written.
  SetFileFaultHook([](FileOperation operation, std::string_view) {
    return operation == FileOperation::Write ? FileError::DiskFull : FileError::None;
  });
  EXPECT_EQ(ReplaceFile("d/kept", "the next version").Error(), FileError::DiskFull);
  // The hook outlasts the call and would also hit later operations, so it is taken out before the
  // results are checked.
  SetFileFaultHook({});
  EXPECT_EQ(box.Read("d/kept"), "committed");
  EXPECT_THAT(*ListNames("d"), ElementsAre("kept"));
}

TEST(WorkingCopy, IsAbandonedOnlyWhenNoWriterHoldsIt) {
  Sandbox box;
  box.Write("d/_left.work", "a writer died");
  // Asking does not remove the file: it is still in the listing at the end.
  EXPECT_TRUE(IsAbandonedWorkingCopy("d/_left.work"));
  for (const bool commit : {false, true}) {
    {
      // The inner block ends the copy's life, once without a commit and once after one. Both ways
      // must give up the hold on the working name.
      auto copy = WorkingCopy::Begin("d/held");
      ASSERT_TRUE(copy);
      copy->Write("x");
      EXPECT_FALSE(IsAbandonedWorkingCopy(box.Path("d/_held.work")));
      EXPECT_FALSE(RemoveAbandonedWorkingCopy(box.Path("d/_held.work")));
      if (commit) {
        ASSERT_TRUE(copy->Commit());
      }
    }
    // Left as by a writer of another process that died, under the same name.
    box.Write("d/_held.work", "left");
    // The same process held this name a moment ago. Nothing of that hold may linger, or the file
    // left by another writer would seem to be in use and stay for good.
    EXPECT_TRUE(IsAbandonedWorkingCopy(box.Path("d/_held.work"))) << commit;
  }
  EXPECT_TRUE(RemoveAbandonedWorkingCopy(box.Path("d/_held.work")));
  // "held" comes from the pass that committed; the pass without a commit left nothing under that
  // name.
  EXPECT_THAT(*ListNames("d"), ElementsAre("held", "_left.work"));
}

// A copy flushed before its name was settled: flushed again only when its time changed, renamed where it was told.
TEST(WorkingCopy, FlushedAheadTakesTheNameAndTimeThatItIsGivenAfter) {
  Sandbox box;
  box.Write("d/old", "old");
  const FileTime ahead{kUnixEpoch.Ticks + 1'000'000'000'000'000};
  const FileTime later{ahead.Ticks + 20'000'000};
  // The copy named "new" keeps the time it was flushed with and needs no further flush. "old" gets
  // a time 20,000,000 ticks, or two seconds, later, which has to reach the disk with one more
  // flush.
  for (const auto& [name, time, flushes] : {std::tuple("new", ahead, 0), std::tuple("old", later, 1)}) {
    auto copy = WorkingCopy::Begin("d/fresh", {.NewName = true});
    ASSERT_TRUE(copy);
    copy->Write(name);
    ASSERT_TRUE(copy->FlushAhead(ahead));
    int flushed = 0;
    // Installed after FlushAhead, the hook counts only what the commit adds. It returns None, so
    // it watches without making anything fail.
    SetFileFaultHook([&](FileOperation operation, std::string_view) {
      flushed += operation == FileOperation::Flush;
      return FileError::None;
    });
    // The last argument is true for the name that is still free and false for "old", where a file
    // exists and is replaced. The copy was begun for "fresh", a name that must not appear in the
    // folder.
    EXPECT_TRUE(copy->CommitLeavingDirectory(box.Path("d/") + name, time, name == std::string_view("new")));
    SetFileFaultHook({});
    EXPECT_EQ(flushed, flushes) << name;
    EXPECT_EQ(box.Read(std::string("d/") + name), name);
    EXPECT_EQ(GetFileInfo(std::string("d/") + name)->Modified, time);
  }
  EXPECT_TRUE(FlushDirectory("d"));
  EXPECT_THAT(*ListNames("d"), ElementsAre("new", "old"));
}

// Only a copy that went to the disk in one write holds all that it wrote, and only once that write is made.
TEST(WorkingCopy, KeepsWhatItWroteOnlyWhereItWasOneWrite) {
  Sandbox box;
  box.Write("d/file", "old");
  const std::string large(100'000, 'x');
  // Two short pieces still go out as one write, so "ab" is kept. The large piece is not, alone or
  // after a short one, and a copy without any content has nothing to keep.
  const std::vector<std::string> pieces[] = {{"a"}, {"a", "b"}, {large}, {"a", large}, {}};
  for (const std::vector<std::string>& written : pieces) {
    auto copy = WorkingCopy::Begin("d/file");
    ASSERT_TRUE(copy);
    std::string whole;
    for (const std::string& piece : written) {
      copy->Write(piece);
      whole += piece;
    }
    // The test does not fix the size at which writing starts early; it relies on two bytes being
    // below it and 100,000 not.
    const bool one_write = !whole.empty() && whole.size() < large.size();
    EXPECT_EQ(copy->WrittenWhole(), std::nullopt) << whole.size();
    ASSERT_TRUE(copy->FlushAhead(FileTime{kUnixEpoch.Ticks + 1'000'000'000'000'000}));
    EXPECT_EQ(copy->WrittenWhole(), one_write ? std::optional<std::string_view>(whole) : std::nullopt) << whole.size();
    ASSERT_TRUE(copy->Commit());
    EXPECT_EQ(box.Read("d/file"), whole);
    // The commit must not drop the text, as a caller may want it once the file has its name.
    EXPECT_EQ(copy->WrittenWhole(), one_write ? std::optional<std::string_view>(whole) : std::nullopt);
  }
}

TEST(ReplaceFile, RacingWritersNeverShowAMixture) {
  Sandbox box;
  // Declared after the sandbox, the threads are joined before its destructor runs, so no writer
  // works in a folder being removed.
  std::vector<std::jthread> writers;
  for (const char letter : {'a', 'b', 'c', 'd'}) {
    writers.emplace_back([letter] {
      for (int i = 0; i < 100; ++i) {
        // Each letter writes its own length, from 9,700 bytes for "a" to 10,000 for "d". The first
        // byte thus tells the whole expected content, and both a mixed text and one cut short are
        // noticed.
        EXPECT_TRUE(ReplaceFile("shared", std::string(letter * 100, letter), {.Flush = false}));
        // The result is used unchecked: the file exists after this thread's own write, and a
        // replacement by another must leave no moment without it.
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
  // POSIX rename would replace an empty directory with another one, so the refusal has to come
  // from MoveFile itself.
  EXPECT_EQ(MoveFile("d/full", "d/empty").Error(), FileError::AlreadyExists);
  EXPECT_EQ(MoveFile("d/a", "none/a").Error(), FileError::PathNotFound);
  EXPECT_EQ(MoveFile("d/none", "d/c").Error(), FileError::FileNotFound);
  // The target name matches the source itself, which must not count as already taken.
  EXPECT_TRUE(MoveFile("d/a", "d/A"));
  EXPECT_THAT(*ListNames("d"), ElementsAre("A", "b", "empty", "full"));
}

TEST(CopyFile, CopiesAllBlocksAndTheTime) {
  Sandbox box;
  // Two mebibytes and 17 bytes, so the last block is a partial one whatever the usual block size.
  const std::string data = RandomBytes((2 << 20) + 17);
  box.Write("from", data);
  ASSERT_TRUE(CopyFile("from", "to"));
  // Compared with == inside EXPECT_TRUE, so that a failure does not print two mebibytes of random
  // bytes.
  EXPECT_TRUE(box.Read("to") == data);
  EXPECT_EQ(GetFileInfo("to")->Modified, GetFileInfo("from")->Modified);
}

TEST(RemoveRecursively, FollowsNoLink) {
  Sandbox box;
  box.Write("other/keep", "");
  box.Write("tree/a/b", "");
  // The link points out of the tree. It must be removed as an entry of its own, without descending
  // into the folder it leads to.
  ASSERT_EQ(symlink(box.Path("other").c_str(), box.Path("tree/link").c_str()), 0);
  EXPECT_TRUE(RemoveRecursively("tree"));
  EXPECT_TRUE(GetFileInfo("tree").NotFound());
  EXPECT_TRUE(GetFileInfo("other/keep"));
}

}  // namespace
}  // namespace ombrelin
