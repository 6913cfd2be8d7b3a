#include "sync/folder_map.h"

#include <gmock/gmock.h>

#include "foundation/files.h"
#include "support/item_sandbox.h"
#include "sync/state_paths.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

TEST(FolderMap, TwoMappersOfOneMailboxGiveOneIdAndNoRecordIsCut) {
  ItemSandbox sandbox;
  StringToUIDMapper first("po", "jo");
  StringToUIDMapper second("po", "jo");
  const std::string long_name = "/Inbox/" + std::string(1500, 'x');

  // The first already read the file, when it was empty: it must see what the second has recorded since.
  const std::string id = second.GetEntry("/Inbox/Travel");
  EXPECT_THAT(id, StartsWith("{"));
  EXPECT_EQ(first.GetEntry("/Inbox/Travel"), id);
  const std::string long_id = first.GetEntry(long_name);
  EXPECT_NE(long_id, id);

  StringToUIDMapper reread("po", "jo");
  EXPECT_EQ(reread.GetEntry("/Inbox/Travel"), id);
  EXPECT_EQ(reread.GetEntry(long_name), long_id);
  const auto directory = GetMailboxStateDirectory("po", "jo");
  ASSERT_TRUE(directory);
  EXPECT_THAT(sandbox.Read(JoinPath(*directory, kFolderMapFileName)), HasSubstr(long_name + "\t" + long_id + "\r\n"));
}

}  // namespace
}  // namespace ombrelin
