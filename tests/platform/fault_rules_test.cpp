/*
 * Checks how a rule text is matched against a file operation and its path.
 */
#include "platform/fault_rules.h"

#include <gtest/gtest.h>

namespace ombrelin {
namespace {

TEST(FaultRules, TheFirstRuleThatMatchesOperationAndPathGivesTheError) {
  // The path part runs to the line's end, so it may hold spaces, and it matches anywhere without
  // regard to case. A rule without a path matches every path. Lines without an error or with an
  // unknown one are skipped, hence a flush of "/d/x" gives None.
  const std::string_view rules =
      "write disk-full /Sent Items/\r\n"
      "rename access-denied \n"
      "mkdir\n"
      "flush no-such-error x\n"
      "any device-fault _INDEX.XML\n";
  const struct {
    FileOperation Operation;
    std::string_view Path;
    FileError Expected;
  } cases[] = {
      {FileOperation::Write, "/d/jo/sent items/A.MAI", FileError::DiskFull},
      {FileOperation::Flush, "/d/jo/Sent Items/A.MAI", FileError::None},
      {FileOperation::Rename, "/anywhere", FileError::AccessDenied},
      {FileOperation::MakeDirectory, "/d/jo/New", FileError::None},
      {FileOperation::Flush, "/d/x", FileError::None},
      {FileOperation::Remove, "/d/jo/Inbox/_index.xml", FileError::DeviceFault},
      {FileOperation::Open, "/d/jo/Inbox/A.MAI", FileError::None},
  };
  for (const auto& [operation, path, expected] : cases) {
    EXPECT_EQ(FaultOfRules(rules, operation, path), expected) << path;
  }
  EXPECT_EQ(FaultOfRules("", FileOperation::Write, "/d"), FileError::None);
}

}  // namespace
}  // namespace ombrelin
