/*
 * Checks on a fake clock that a changed registry value waits for a reload request and for the
 * minute to pass.
 */
#include "http/reloadable_settings.h"

#include <gtest/gtest.h>

#include "foundation/settings.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

TEST(ReloadableSettings, ChangeOnlyOnRequestAndAtMostOnceAMinute) {
  FakeClock clock;
  const Sandbox sandbox("ActiveSync = 1\n");
  ASSERT_TRUE(ActiveSyncEnabled());

  SetRegistryWord(kServerKey, "ActiveSync", 0);
  clock.Advance(Seconds(61));
  EXPECT_TRUE(ActiveSyncEnabled());

  SetRegistryWord(kServerKey, "ActiveSync Reload", 1);
  // The look at 61 seconds restarted the minute: at 121 exactly 60 have passed, too few; at 122
  // the value changes.
  clock.Advance(Seconds(60));
  EXPECT_TRUE(ActiveSyncEnabled());
  clock.Advance(Seconds(1));
  EXPECT_FALSE(ActiveSyncEnabled());
  EXPECT_EQ(GetRegistryWord(kServerKey, "ActiveSync Reload"), 0u);
}

}  // namespace
}  // namespace ombrelin
