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

}  // namespace
}  // namespace ombrelin
