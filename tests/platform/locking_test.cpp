#include <deque>
#include <fstream>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/lock_file.h"
#include "platform/mutex.h"
#include "platform/paths.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

constexpr Seconds kPatience(60);

// Loses counts unless those who run it take turns.
bool CountUp() {
  const int count = std::stoi(ReadFile("count").value_or("0"));
  return static_cast<bool>(ReplaceFile("count", std::to_string(count + 1), {.Flush = false}));
}

void ExpectTurnsTaken(const Sandbox& box, bool (*locked_count_up)()) {
  std::deque<ChildProcess> rivals;
  for (int i = 0; i < 4; ++i) {
    rivals.emplace_back([&] {
      for (int turn = 0; turn < 200; ++turn) {
        if (!locked_count_up()) return 1;
      }
      return 0;
    });
  }
  for (ChildProcess& rival : rivals) EXPECT_EQ(rival.Wait(), 0);
  EXPECT_EQ(box.Read("count"), "800");
}

TEST(LockFile, TwoProcessesNeverBothHoldIt) {
  const Sandbox box;
  ExpectTurnsTaken(box, [] {
    const auto lock = LockFile::Acquire("_index.blk", kPatience);
    return lock && CountUp();
  });
  EXPECT_TRUE(GetFileInfo("_index.blk").NotFound());
}

TEST(LockFile, ALiveHolderCannotBeRobbedButAKilledOneIsSucceededAtOnce) {
  const Sandbox box;
  ChildProcess holder([] {
    const auto lock = LockFile::Acquire("_index.blk", kPatience);
    AppendToFile("held", "");
    Sleep(kPatience);
    return 0;
  });
  while (!GetFileInfo("held")) Sleep(Milliseconds(1));
  EXPECT_EQ(LockFile::Acquire("_INDEX.BLK", Milliseconds(5), LockFile::Foreign::TakeOver).Error(),
            FileError::SharingViolation);
  holder.Kill();
  EXPECT_TRUE(LockFile::Acquire("_index.blk", Milliseconds(0)));
}

// A file system that is slow to reuse a removed file's place makes every new file dearer while files come and go;
// a lock is therefore a second name of a file kept for it, and the same few files serve every lock and process.
TEST(LockFile, HoldingItMakesAndFreesNoFileInAnyProcess) {
  const Sandbox box;
  box.Write("a/x", "");
  box.Write("b/x", "");
  std::optional<uint64_t> held;
  for (int turn = 0; turn < 20; ++turn) {
    auto lock = LockFile::Acquire(turn % 2 ? "a/_index.blk" : "b/_INDEX.BLK", Milliseconds(0));
    ASSERT_TRUE(lock);
    const auto info = GetFileInfo(turn % 2 ? "a/_index.blk" : "b/_INDEX.BLK");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Inode, held.value_or(info->Inode));
    held = info->Inode;
    EXPECT_TRUE(lock->Release());
    EXPECT_TRUE(GetFileInfo("a/_index.blk").NotFound() && GetFileInfo("b/_INDEX.BLK").NotFound());
  }
  const auto spares = ListNames("Locks");
  ASSERT_TRUE(spares);
  EXPECT_EQ(spares->size(), 1U);

  // Two at once take two; one left in a lock by a process that died serves again once the lock has gone.
  ChildProcess holder([] {
    const auto a = LockFile::Acquire("a/_index.blk", kPatience);
    const auto b = LockFile::Acquire("b/_index.blk", kPatience);
    AppendToFile("held", "");
    Sleep(kPatience);
    return 0;
  });
  while (!GetFileInfo("held")) Sleep(Milliseconds(1));
  EXPECT_EQ(LockFile::Acquire("a/_index.blk", Milliseconds(5)).Error(), FileError::SharingViolation);
  holder.Kill();
  auto orphan = LockFile::Acquire("a/_index.blk", Milliseconds(0));
  ASSERT_TRUE(orphan);
  EXPECT_TRUE(orphan->WasTakenOver());
  EXPECT_TRUE(orphan->Release());
  EXPECT_EQ(ListNames("Locks")->size(), 3U);
  ChildProcess later([] {
    for (const char* folder : {"a", "b"}) {
      auto lock = LockFile::Acquire(JoinPath(folder, "_index.blk"), Milliseconds(0));
      if (!lock || lock->WasTakenOver() != (folder[0] == 'b') || !lock->Release()) return 1;
    }
    return ListNames("Locks")->size() == 3 ? 0 : 2;
  });
  EXPECT_EQ(later.Wait(), 0);
}

TEST(LockFile, AnotherProgramsFileIsRespectedUntilTakenOver) {
  const Sandbox box;
  box.Write("_index.blk", "");
  EXPECT_EQ(LockFile::Acquire("_index.blk", Milliseconds(5)).Error(), FileError::FileExists);
  EXPECT_TRUE(LockFile::Acquire("_index.blk", Milliseconds(0), LockFile::Foreign::TakeOver));
  EXPECT_EQ(LockFile::Acquire("none/_index.blk", kPatience).Error(), FileError::PathNotFound);
}

// The name as given is found by the link that takes it; another spelling is looked for first, and where one is there
// the name as given still wins, as it would for any look: a holder under it is never passed by for an orphan.
TEST(LockFile, AnotherSpellingIsFoundButTheNameAsGivenComesFirst) {
  const Sandbox box;
  box.Write("a/_INDEX.BLK", "");
  EXPECT_EQ(LockFile::Acquire("a/_index.blk", Milliseconds(5)).Error(), FileError::FileExists);
  {
    auto taken = LockFile::Acquire("a/_index.blk", Milliseconds(0), LockFile::Foreign::TakeOver);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->WasTakenOver());
    EXPECT_EQ(*ListNames("a"), std::vector<std::string>{"_INDEX.BLK"});
  }

  box.Write("b/other", "");
  auto held = LockFile::Acquire("b/_index.blk", Milliseconds(0));
  ASSERT_TRUE(held);
  std::ofstream(box.Path("b/") + "_INDEX.BLK") << "left by a holder that died";
  EXPECT_TRUE(IsLockBusy(LockFile::Acquire("b/_index.blk", Milliseconds(0), LockFile::Foreign::TakeOver).Error()));
}

TEST(Mutex, ANamedOneIsSharedBetweenProcessesAndRecursive) {
  const Sandbox box;
  ExpectTurnsTaken(box, [] {
    Mutex mutex("Global\\Counter");
    Mutex same("Global\\Counter");
    return mutex.Acquire(kPatience) == LockState::Held && same.Acquire(kWaitForever) == LockState::Held &&
           same.Release() && CountUp() && mutex.Release() && !mutex.Release();
  });
}

TEST(Mutex, AnAbandonedOneIsReportedOnceAndFreed) {
  Mutex mutex;
  std::thread([&] { mutex.Acquire(kWaitForever); }).join();
  EXPECT_EQ(mutex.Acquire(kPatience), LockState::Abandoned);
  std::thread([&] { EXPECT_TRUE(mutex.Acquire(Milliseconds(0)) == LockState::Held && mutex.Release()); }).join();
}

}  // namespace
}  // namespace ombrelin
