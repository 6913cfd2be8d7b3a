#include "store/index/files/clean_folders.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ombrelin
