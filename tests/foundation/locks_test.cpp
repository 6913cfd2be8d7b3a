#include "foundation/locks.h"

#include <thread>

#include <gmock/gmock.h>

#include "foundation/errors.h"
#include "foundation/files.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;

TEST(MutexLock, ATimeOutIsAStateOrAnException) {
  Mutex mutex;
  const xMutexLock held(mutex, kWaitForever);
  std::thread([&] {
    EXPECT_EQ(MutexLock(mutex, Milliseconds(1)).State(), LockState::TimedOut);
    EXPECT_THAT([&] { xMutexLock(mutex, Milliseconds(1)); },
                testing::ThrowsMessage<Exception>(HasSubstr(": request timed out")));
  }).join();
}

TEST(BlockFileLock, AnotherProgramsLeftoverIsTakenOnlyAfterTheLimit) {
  FakeClock clock;
  const Sandbox box;
  box.Write("_activity.blk", "");
  const int64_t start = TickCount();
  EXPECT_TRUE(BlockFileLock("_activity.blk", {.MaxAttempts = 12}).IsLocked());
  EXPECT_EQ((TickCount() - start) / 1000, 12);
  EXPECT_THAT(box.DebugLogText(), testing::AllOf(HasSubstr("Blocking on activity file"), HasSubstr("Unblocked")));
  EXPECT_FALSE(FileExists("_activity.blk"));
}

TEST(BlockFileLock, GivesUpOnALiveHolderAndNamesIt) {
  FakeClock clock;
  const Sandbox box("'Block File Mode' = 1");
  BlockFileLock holder;
  ASSERT_TRUE(holder.PerformLock("new/folder", "_activity.blk"));
  EXPECT_TRUE(BlockFileLock("new/folder/_activity.blk", {.RetryForever = false, .MaxAttempts = 2}).TimedOut());
  EXPECT_THAT(box.DebugLogText(), HasSubstr("2 seconds. Giving up.  File locked by ["));
  EXPECT_THAT(box.Output(OutputChannel::EventLog), HasSubstr("failed to obtain a lock"));
  EXPECT_FALSE(BlockFileLock("none/_activity.blk").IsLocked());
}

}  // namespace
}  // namespace ombrelin
