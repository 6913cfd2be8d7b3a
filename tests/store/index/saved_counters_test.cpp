/*
 * Checks that folder counters can be carried over a change of the index table instead of being
 * counted anew. Each case builds a table, changes a copy of it, and passes the old counters with
 * the difference between the tables to CountersAfter. A full count of the changed table is the
 * reference.
 */
#include "store/index/files/saved_counters.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ombrelin {
namespace {

// Row 0 gets the ID m0 and UID 10, row 1 gets m1 and UID 20, so a position can't be mistaken for a
// UID.
IndexTable TableOf(const std::vector<std::string>& flags) {
  IndexTable table;
  for (size_t row = 0; row < flags.size(); ++row) {
    IndexItemPropertyContainer properties;
    properties.Set("ID", "m" + std::to_string(row));
    properties.Set("UID", std::to_string(10 * (row + 1)));
    properties.Set("FLAGSTATUS", flags[row]);
    table.Add(std::move(properties));
  }
  return table;
}

void Append(IndexTable& table, uint32_t uid, std::string_view flags) {
  IndexItemPropertyContainer properties;
  properties.Set("ID", "new" + std::to_string(uid));
  properties.Set("UID", std::to_string(uid));
  properties.Set("FLAGSTATUS", flags);
  table.Add(std::move(properties));
}

// The counters that follow from a change are those that counting every row gives.
TEST(SavedCounters, FollowEachKindOfChangeAsACountOfEveryRowWould) {
  struct Case {
    const char* Name;
    std::vector<std::string> Flags;
    std::function<void(IndexTable&)> Change;
  };
  // The first seen row is row 2 and the next one is row 4, so losing row 2 forces a search further
  // on.
  const std::vector<std::string> some_seen = {"", "\\Recent", "\\Seen", "", "\\Seen \\Flagged", "\\Answered"};
  // The cases move the first seen row in different ways. Setting row 1 brings it forward, removing
  // row 0 shifts it without touching a seen row, and clearing rows 2 and 4 leaves none.
  const std::vector<Case> cases = {
      {"an earlier row seen", some_seen, [](IndexTable& t) { t.Set(1, "FLAGSTATUS", "\\Seen"); }},
      {"a later row seen", some_seen, [](IndexTable& t) { t.Set(3, "FLAGSTATUS", "\\SEEN \\Deleted"); }},
      {"the first seen unseen", some_seen, [](IndexTable& t) { t.Set(2, "FLAGSTATUS", ""); }},
      {"the first seen removed", some_seen, [](IndexTable& t) { t.Remove(2); }},
      {"a row before it removed", some_seen, [](IndexTable& t) { t.Remove(0); }},
      {"every seen unseen", some_seen,
       [](IndexTable& t) {
         t.Set(2, "FLAGSTATUS", "");
         t.Set(4, "FLAGSTATUS", "\\Flagged");
       }},
      {"the only seen unseen", {"", "\\Seen", ""}, [](IndexTable& t) { t.Set(1, "FLAGSTATUS", "\\Recent"); }},
      {"none seen, one becomes so", {"", "", ""}, [](IndexTable& t) { t.Set(2, "FLAGSTATUS", "\\Seen"); }},
      {"a seen row added", {"", ""}, [](IndexTable& t) { Append(t, 99, "\\Seen \\Answered"); }},
      {"a row set to what it held", some_seen, [](IndexTable& t) { t.Set(4, "FLAGSTATUS", "\\Seen \\Flagged"); }},
  };
  for (const Case& c : cases) {
    const IndexTable before = TableOf(c.Flags);
    // The change must go to a copy, because the comparison needs the old table as it was.
    IndexTable after(before);
    c.Change(after);
    after.Compact();
    const FOLDERSTATUSTYPE followed = CountersAfter(before, CountRows(before), after, CompareTables(before, after));
    EXPECT_EQ(followed, CountRows(after)) << c.Name;
  }
}

}  // namespace
}  // namespace ombrelin
