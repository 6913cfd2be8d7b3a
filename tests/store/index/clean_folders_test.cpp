#include "store/index/files/clean_folders.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/file_system.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

// A change made in the same step of the clock as the look leaves the directory at the version noted: a version that
// had not settled is trusted only until it settles, and the look that follows may then note it for good.
TEST(CleanFolders, AVersionNotedBeforeItSettledHoldsOnlyUntilItSettles) {
  Sandbox box;
  FakeClock clock;
  box.Write("folder/_index.xml", "");
  const auto directory = GetFileInfo("folder");
  const auto index_file = GetFileInfo("folder/_index.xml");
  ASSERT_TRUE(directory && index_file);
  const FolderVersion version{*directory, *index_file, true};

  CleanFolders folders;
  folders.Note("folder/_index.xml", version);
  EXPECT_TRUE(folders.IsClean("folder/_index.xml", version, true));
  clock.Advance(Seconds(3));
  EXPECT_FALSE(folders.IsClean("folder/_index.xml", version, true));
  folders.Note("folder/_index.xml", version);
  EXPECT_TRUE(folders.IsClean("folder/_index.xml", version, true));
}

// A working copy that its writer held at the look is looked at again while it is there, since a writer that dies
// changes nothing in the directory; one that is gone can be left by nobody any more, and is no longer handed on.
TEST(CleanFolders, HeldUploadsAreWatchedUntilTheyAreGone) {
  Sandbox box;
  box.Write("folder/_index.xml", "");
  const auto directory = GetFileInfo("folder");
  const auto index_file = GetFileInfo("folder/_index.xml");
  ASSERT_TRUE(directory && index_file);
  auto held = WorkingCopy::Begin("folder/held.MAI");
  ASSERT_TRUE(held);
  const std::string gone = box.Path("folder/_gone.MAI.work");
  const std::string left = box.Path("folder/_left.MAI.work");
  const std::string holding = box.Path("folder/_held.MAI.work");

  CleanFolders folders;
  folders.Note("folder/_index.xml", {*directory, *index_file, true, {gone, holding}});
  const auto found = folders.FindClean("folder/_index.xml", {*directory, *index_file, true}, true);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->HeldUploads, std::vector<std::string>{holding});

  box.Write("folder/_left.MAI.work", "a writer died");
  folders.Note("folder/_index.xml", {*directory, *index_file, true, {gone, left, holding}});
  EXPECT_FALSE(folders.IsClean("folder/_index.xml", {*directory, *index_file, true}, true));
}

// A change flag that another program raises while a writer makes its own changes is missed only as long as a file
// dropped meanwhile would be: until the directory's version settles.
TEST(OwnFolderChanges, AFlagRaisedMeanwhileIsFoundOnceTheVersionSettles) {
  for (const bool settled_at_finish : {false, true}) {
    Sandbox box;
    FakeClock clock;
    const std::string index_path = box.Write("folder/_index.xml", "");
    const auto version = [] { return FolderVersion{*GetFileInfo("folder"), *GetFileInfo("folder/_index.xml"), true}; };
    SharedCleanFolders().Note(index_path, version());

    OwnFolderChanges changes(box.Path("folder"), StoreKind::FileArea);
    box.Write("folder/0123456789ABCDEF0123456789ABCDEF.MAI", "own");
    box.Write("folder/_change.dty", "");
    if (settled_at_finish) clock.Advance(Seconds(3));
    changes.Finish();

    const bool clean_now = SharedCleanFolders().IsClean(index_path, version(), true);
    EXPECT_EQ(clean_now, !settled_at_finish) << settled_at_finish;
    clock.Advance(Seconds(3));
    EXPECT_FALSE(SharedCleanFolders().IsClean(index_path, version(), true)) << settled_at_finish;
  }
}

// Uploads into one folder overlap: each moves the directory past the look of the next. A change that starts while
// another that began clean is under way trusts the folder too, so that the last to finish leaves it clean; a change
// that ends unfinished (its rows may not record it) leaves it to be listed, whatever the others noted meanwhile.
TEST(OwnFolderChanges, OverlappingChangesKeepTheFolderCleanUnlessOneEndsUnfinished) {
  struct Case {
    const char* Name;
    bool FirstFinishes;
    bool SecondFinishes;
    bool CleanAfter;
  };
  for (const Case& test : {Case{"both finish", true, true, true}, Case{"the second fails", true, false, false},
                           Case{"the first fails", false, true, false}}) {
    Sandbox box;
    const std::string index_path = box.Write("folder/_index.xml", "");
    int step = 0;
    // Each change gives the directory a version of its own, as it would have in a later step of the clock.
    const auto change = [&](std::string_view name) {
      box.Write(std::string("folder/") + std::string(name), "own");
      ASSERT_TRUE(SetFileModifiedTime(box.Path("folder"), FileTime{kUnixEpoch.Ticks + ++step * kTicksPerSecond}));
    };
    const auto version = [] { return FolderVersion{*GetFileInfo("folder"), *GetFileInfo("folder/_index.xml"), true}; };
    SharedCleanFolders().Note(index_path, version());
    {
      auto first = std::make_optional<OwnFolderChanges>(box.Path("folder"), StoreKind::FileArea);
      change("0123456789ABCDEF0123456789ABCDE1.MAI");
      OwnFolderChanges second(box.Path("folder"), StoreKind::FileArea);
      change("0123456789ABCDEF0123456789ABCDE2.MAI");
      if (test.FirstFinishes) first->Finish();
      first.reset();
      // The second's own change then lies in what the first noted.
      if (test.SecondFinishes) {
        change("0123456789ABCDEF0123456789ABCDE3.MAI");
        second.Finish();
      }
    }
    EXPECT_EQ(SharedCleanFolders().IsClean(index_path, version(), true), test.CleanAfter) << test.Name;

    // Once the run has ended, a clean look starts trust again.
    SharedCleanFolders().Note(index_path, version());
    OwnFolderChanges later(box.Path("folder"), StoreKind::FileArea);
    change("0123456789ABCDEF0123456789ABCDE4.MAI");
    later.Finish();
    EXPECT_TRUE(SharedCleanFolders().IsClean(index_path, version(), true)) << test.Name;
  }
}

// A writer may hand over the index file's version that it has just seen, instead of a look of its own. A version
// that the index file is no longer at, because another writer has saved it since, leaves the folder to be listed,
// whether it is handed to the start or to the finish.
TEST(OwnFolderChanges, AnIndexVersionHandedOverServesOnlyWhileTheFileIsAtIt) {
  struct Case {
    const char* Name;
    bool SavedBetween;  ///< another writer saves the index after the version was taken
    bool AtStart;       ///< handed to the start; else to the finish
  };
  for (const Case& test : {Case{"current, at the start", false, true}, Case{"current, at the finish", false, false},
                           Case{"stale, at the start", true, true}, Case{"stale, at the finish", true, false}}) {
    Sandbox box;
    const std::string index_path = box.Write("folder/_index.xml", "old");
    const auto version = [] { return FolderVersion{*GetFileInfo("folder"), *GetFileInfo("folder/_index.xml"), true}; };
    SharedCleanFolders().Note(index_path, version());
    const auto taken = GetFileInfo(index_path);
    ASSERT_TRUE(taken);
    const auto save_theirs = [&] {
      if (test.SavedBetween) box.Write("folder/_index.xml", "theirs, longer");
    };
    if (test.AtStart) save_theirs();
    {
      OwnFolderChanges changes(box.Path("folder"), StoreKind::FileArea,
                               test.AtStart ? std::optional<FileInfo>(*taken) : std::nullopt);
      if (!test.AtStart) save_theirs();
      box.Write("folder/0123456789ABCDEF0123456789ABCDEF.MAI", "own");
      if (test.AtStart) {
        EXPECT_TRUE(changes.IndexFileAtStart()) << test.Name;
        changes.Finish(changes.IndexFileAtStart());
      } else {
        changes.Finish(*taken);
      }
    }
    EXPECT_EQ(SharedCleanFolders().IsClean(index_path, version(), true), !test.SavedBetween) << test.Name;
  }
}

}  // namespace
}  // namespace ombrelin
