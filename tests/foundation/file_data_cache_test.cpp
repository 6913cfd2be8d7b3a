#include "foundation/file_data_cache.h"

#include <gtest/gtest.h>

#include "support/sandbox.h"

namespace ombrelin {
namespace {

const FileInfo kVersion{.Inode = 1};

bool Add(FileDataCache& cache, std::string_view path, std::string text, const FileInfo& version = kVersion) {
  return cache.AddFileToCacheByPathKey(path, version, std::make_shared<std::string>(std::move(text)));
}

std::string Get(FileDataCache& cache, std::string_view path, const FileInfo& version = kVersion) {
  const auto content = cache.GetFileFromCacheByPathKeyAsString(path, version);
  return content ? *content : "(none)";
}

TEST(FileDataCache, KeepsWhatIsReadAndForgetsTheRest) {
  FakeClock clock;
  FileDataCache cache(100);
  Add(cache, "read", "one");
  Add(cache, "unread", "two");
  for (int i = 0; i < 3; ++i) {
    clock.Advance(Seconds(180));
    EXPECT_EQ(Get(cache, "read"), "one");
  }
  EXPECT_EQ(Get(cache, "unread"), "(none)");
}

TEST(FileDataCache, NeverAnswersForAnotherVersionOfTheFile) {
  const FileInfo replaced{.Inode = 2};
  FileDataCache cache(100);
  EXPECT_TRUE(Add(cache, "file", "old"));
  EXPECT_FALSE(Add(cache, "file", "again"));
  EXPECT_EQ(Get(cache, "file", replaced), "(none)");
  EXPECT_TRUE(Add(cache, "file", "new", replaced));
  EXPECT_EQ(Get(cache, "file", replaced), "new");
}

TEST(FileDataCache, MakesRoomByDroppingTheLeastRecentlyRead) {
  FileDataCache cache(8);
  Add(cache, "a", "aaaa");
  Add(cache, "b", "bbbb");
  Get(cache, "a");
  EXPECT_FALSE(Add(cache, "huge", "123456789"));
  EXPECT_TRUE(Add(cache, "c", "cc"));
  EXPECT_EQ(Get(cache, "a"), "aaaa");
  EXPECT_EQ(Get(cache, "b"), "(none)");
}

}  // namespace
}  // namespace ombrelin
