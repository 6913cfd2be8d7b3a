/*
 * Checks the arithmetic on sync keys, which are plain strings made of a base, an optional
 * separator and a counter. Resume keys start with 02 and count up after a dot, while the keys of
 * one stamp count up after a hash sign.
 */
#include "protocols/activesync/device/sync_keys.h"

#include <gtest/gtest.h>

namespace ombrelin {
namespace {

TEST(SyncKeys, ResumeKeysCountUpFromTheLastOne) {
  EXPECT_EQ(GenerateResumeSyncKey(), "02");
  // A key that is not a resume key has no count to continue, so counting starts at 02.1.
  EXPECT_EQ(GenerateResumeSyncKey("1570579727"), "02.1");
  EXPECT_EQ(GenerateResumeSyncKey("02.1"), "02.2");
  EXPECT_EQ(GenerateResumeSyncKey("02.41"), "02.42");
  for (const std::string_view key : {"02", "02.1", "02.17"}) EXPECT_TRUE(IsResumingSyncKey(key)) << key;
  for (const std::string_view key : {"0", "01", "1570579727", "1570579727#2", ""}) {
    EXPECT_FALSE(IsResumingSyncKey(key)) << key;
  }
}

TEST(SyncKeys, SuffixesTellApartAnswersOfOneStamp) {
  struct Case {
    std::string_view Key;
    std::string_view Base;
    std::string_view Separator;
    int Counter;
    std::string_view Next;
  };
  const Case cases[] = {
      {"1570579727", "1570579727", "", 0, "1570579727#1"},
      {"1570579727#1", "1570579727", "#", 1, "1570579727#2"},
      {"1570579727#19", "1570579727", "#", 19, "1570579727#20"},
      {"1570579727#x", "1570579727", "#", 0, "1570579727#1"},
      {"02.3", "02", ".", 3, "02#4"},
  };
  for (const Case& test : cases) {
    const SyncKeyParts parts = ExtractSyncKeyAndUniquenessSuffix(test.Key);
    EXPECT_EQ(parts.Base, test.Base) << test.Key;
    EXPECT_EQ(parts.Separator, test.Separator) << test.Key;
    EXPECT_EQ(parts.Counter, test.Counter) << test.Key;
    EXPECT_EQ(MakeSyncKeyUnique(test.Key), test.Next) << test.Key;
  }
  // Unlike MakeSyncKeyUnique, this keeps the separator it finds.
  EXPECT_EQ(IncrementSyncKeyUniquenessSuffix("02.3"), "02.4");
}

}  // namespace
}  // namespace ombrelin
