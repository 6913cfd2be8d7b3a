/*
 * Checks that a folder's flag counters, when carried over from one state of its table to the next,
 * equal a full count of the new state. Folder() builds the starting table, and each case edits a
 * copy of it, compares the two tables and hands the comparison to CountFlagsAfter together with
 * the old counters.
 */
#include "store/index/table/flag_counts.h"

#include <functional>

#include <gtest/gtest.h>

namespace ombrelin {
namespace {

// Rows at UIDs 10, 20, ... 80; the fourth and the sixth are seen.
IndexTable Folder() {
  IndexTable table;
  for (uint32_t uid = 10; uid <= 80; uid += 10) {
    IndexItemPropertyContainer row;
    row.Set("ID", "m" + std::to_string(uid));
    row.Set("UID", std::to_string(uid));
    // Rows take slots from 0, so UID 40 is slot 3 and UID 60 is slot 5, the slots that the cases
    // below change.
    row.Set("FLAGSTATUS", uid == 40 || uid == 60 ? "\\Seen \\Answered" : "\\Recent");
    table.Add(std::move(row));
  }
  return table;
}

void Add(IndexTable& table, uint32_t uid, std::string_view flags) {
  IndexItemPropertyContainer row;
  row.Set("ID", "n" + std::to_string(uid));
  row.Set("UID", std::to_string(uid));
  row.Set("FLAGSTATUS", flags);
  table.Add(std::move(row));
}

struct Change {
  const char* What;
  std::function<void(IndexTable&)> Make;
};

// The counters carried over from the changes are those that counting every row gives.
TEST(FlagCounts, CarriedOverFromTheChangesAsCountedAfresh) {
  // Most cases turn on FirstSeen, which is a position and not a sum: once that row goes or is
  // unseen, the next seen row has to be found.
  const Change kChanges[] = {
      {"a row before the first seen is seen", [](IndexTable& t) { t.Set(1, "FLAGSTATUS", "\\Seen"); }},
      {"the first seen is unseen", [](IndexTable& t) { t.Set(3, "FLAGSTATUS", "\\Flagged"); }},
      {"both seen are unseen", [](IndexTable& t) { t.Set(3, "FLAGSTATUS", ""), t.Set(5, "FLAGSTATUS", ""); }},
      {"the first seen is removed", [](IndexTable& t) { t.Remove(3); }},
      {"a seen row is added first", [](IndexTable& t) { Add(t, 5, "\\Seen"); }},
      {"an unseen row is added first", [](IndexTable& t) { Add(t, 5, "\\Deleted"); }},
      {"a row is added last and one flagged",
       [](IndexTable& t) { Add(t, 90, "\\Seen"), t.Set(7, "FLAGSTATUS", "\\Flagged \\Recent"); }},
      {"all are removed", [](IndexTable& t) {
         // Removed rows keep their slots until Compact, so counting upwards reaches each of the
         // eight.
         for (size_t slot = 0; slot < 8; ++slot) t.Remove(slot);
       }}};
  // Places count from 1, so the row in slot 3 gives FirstSeen 4; the six rows not seen are the
  // recent ones.
  const IndexTable before = Folder();
  const FOLDERSTATUSTYPE counted = CountFlags(before);
  EXPECT_EQ(counted.FirstSeen, 4);
  EXPECT_EQ(counted.Seen, 2);
  EXPECT_EQ(counted.Recent, 6);

  for (const Change& change : kChanges) {
    IndexTable after(before);
    change.Make(after);
    after.Compact();
    EXPECT_EQ(CountFlagsAfter(counted, before, after, CompareTables(before, after)), CountFlags(after)) << change.What;
  }
}

}  // namespace
}  // namespace ombrelin
