// What was done to a copy of a table, and doing the same to another writer's copy.
#pragma once

#include <string>
#include <vector>

#include "store/index/table/index_table.h"

namespace ombrelin {

/// Each list ascends. A row that was set to what it already held is in none.
struct TableChanges {
  struct ChangedRow {
    size_t OldSlot = 0;
    size_t NewSlot = 0;
  };
  std::vector<size_t> Removed{};  ///< slots of the old table
  std::vector<ChangedRow> Changed{};
  std::vector<size_t> Added{};  ///< slots of the new table
  bool LastUidRaised = false;

  bool Any() const { return LastUidRaised || !Removed.empty() || !Changed.empty() || !Added.empty(); }
};

/// Neither table may have holes.
TableChanges CompareTables(const IndexTable& before, const IndexTable& after);

/// Does to `theirs` what turned `before` into `after`, property by property and flag by flag. Rows
/// are matched by ID, and one that `theirs` has lost stays lost. Gives the IDs of the rows that both
/// writers had given a new modified date: they now hold what neither date stands for.
std::vector<std::string> ReplayChanges(const IndexTable& before, const IndexTable& after, IndexTable& theirs);

}  // namespace ombrelin
