/*
 * Checks that quick successive changes to a file still get distinct modification times, that a
 * failed write leaves the time alone, and that the stamps of items step forward in the same way.
 */
#include "store/folders/change_stamp.h"

#include <set>

#include <gtest/gtest.h>

#include "foundation/dates.h"
#include "foundation/files.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

// Packed DOS times move in steps of two seconds, but the forty changes span only 2.8 seconds of
// the fake clock. The stamps must therefore run ahead of it, and return to the current time once
// the hour's jump has overtaken them.
TEST(ChangeStamp, NoChangeHidesInsideAStepAndTheClockCatchesUp) {
  const Sandbox sandbox;
  FakeClock clock;
  const std::string file = sandbox.Path("_index.xml");
  std::set<DosTime> stamps;
  for (int change = 0; change < 40; ++change) {
    const auto stamp = change % 2 == 0 ? ReplaceStampedFile(file, "same size") : AdvanceChangeStamp(file);
    EXPECT_EQ(stamp, GetFileModifiedFileTime(file));
    EXPECT_TRUE(stamps.insert(GetFileModifiedDate(file)).second);
    clock.Advance(Milliseconds(70));
  }
  clock.Advance(Seconds(3600));
  EXPECT_EQ(ReplaceStampedFile(file, "later"), Now());
}

TEST(ChangeStamp, AFailedWriteMovesNothing) {
  const Sandbox sandbox;
  const std::string file = sandbox.Path("_index.xml");
  EXPECT_EQ(AdvanceChangeStamp(file), std::nullopt);
  const std::optional<FileTime> stamp = ReplaceStampedFile(file, "old");
  const FileFault fault(FileOperation::Write);
  EXPECT_EQ(ReplaceStampedFile(file, "new"), std::nullopt);
  EXPECT_EQ(GetFileModifiedFileTime(file), stamp);
}

TEST(ChangeStamp, ItemStampsStepOverTheEndOfAMinute) {
  // Second 59 is packed as 58, so the next step is midnight of the new year, only one second after
  // the start.
  const FileTime start = *ToFileTime({.Year = 2030, .Month = 12, .Day = 31, .Hour = 23, .Minute = 59, .Second = 59});
  const FakeClock clock(start);
  const DosTime now = ConvertToFileTime64(start);
  EXPECT_EQ(NextPackedChangeStamp(0), now);
  EXPECT_EQ(NextPackedChangeStamp(now), ConvertToFileTime64(FILETIME_AddSeconds(start, 1)));
  EXPECT_EQ(NextUnixChangeStamp(0), TQ_TimeStamp());
  EXPECT_EQ(NextUnixChangeStamp(TQ_TimeStamp()), TQ_TimeStamp() + 2);
}

}  // namespace
}  // namespace ombrelin
