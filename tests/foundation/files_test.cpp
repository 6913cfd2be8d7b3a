#include "foundation/files.h"

#include <unistd.h>

#include <gmock/gmock.h>

#include "foundation/errors.h"
#include "foundation/item_ids.h"
#include "foundation/settings.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

TEST(Files, WhatCannotBeLookedAtCountsAsPresent) {
  const Sandbox box;
  ASSERT_EQ(symlink("loop", box.Path("loop").c_str()), 0);
  EXPECT_TRUE(FileExists("loop"));
  EXPECT_FALSE(FileOrFolderExists("loop"));
  for (const char* path : {"none", "none/none", "what?"}) EXPECT_FALSE(FileExists(path)) << path;
}

TEST(Files, AgeAndOrderComeFromTheLastWrite) {
  FakeClock clock;
  const Sandbox box;
  box.Write("d/a.MAI", "");
  IncrementFileSystemTime(box.Write("d/b.MAI", ""), {Now().Ticks - 90 * kTicksPerSecond});
  EXPECT_EQ(GetFileAge("d/b.MAI", AgeUnit::Minutes), 1);
  EXPECT_EQ(GetFileAge("d/b.MAI", AgeUnit::Seconds), 90);
  const auto oldest = GetFileSystemMessageList("d", "*.mai", 1, ListOrder::ByDate);
  ASSERT_EQ(oldest->size(), 1U);
  EXPECT_EQ(oldest->front().Name, "b.MAI");
}

TEST(Files, WritingMakesTheDirectoriesOrThrows) {
  const Sandbox box;
  FileManagement::writeFile("a/b/c", "text");
  EXPECT_EQ(FileManagement::readFile("a/b/c", 2), "te");
  EXPECT_THROW(FileManagement::writeFile("a/b/c/d", "text"), Exception);
  EXPECT_FALSE(FileManagement::deleteFile("a"));
  EXPECT_FALSE(RemoveDirectoryTree(""));
  EXPECT_TRUE(RemoveDirectoryTree("a"));
}

TEST(Files, RetriesStopWhenWaitingCannotHelp) {
  FakeClock clock;
  const Sandbox box;
  box.Write("a", "");
  const int64_t start = TickCount();
  EXPECT_FALSE(MoveWithRetry("none", "b", 5, Seconds(1)));
  EXPECT_EQ(TickCount(), start);

  const FileFault fault(FileOperation::Remove, "", FileError::SharingViolation);
  EXPECT_FALSE(DeleteWithRetry("a", 3, Seconds(1)));
  EXPECT_EQ(TickCount() - start, 2000);
  EXPECT_THAT(box.DebugLogText(), testing::HasSubstr("Abandoning attempts to delete file a. Error: 32"));
}

TEST(ItemIds, AreAGuidAndTheKindsSuffix) {
  EXPECT_THAT(GetItemIdByClass(StoreKind::Tasks), testing::MatchesRegex("[0-9A-F]{32}\\.TSK"));
  EXPECT_THAT(GetItemIdByClass(StoreKind::ContactGroups), testing::EndsWith(".MAI"));
  EXPECT_NE(GetGUID(), GetGUID());
}

TEST(Settings, AKeptValueIsReadAgainAfterItsLifetime) {
  FakeClock clock;
  const Sandbox box("N = '1'");
  KeptSetting<uint32_t> number([] { return GetRegistryWord(kServerKey, "N").value_or(0); }, Seconds(60));
  EXPECT_EQ(number(), 1U);
  SetRegistryWord(kServerKey, "N", 2);
  EXPECT_EQ(number(), 1U);
  clock.Advance(Seconds(60));
  EXPECT_EQ(number(), 2U);
}

}  // namespace
}  // namespace ombrelin
