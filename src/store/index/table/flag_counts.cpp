#include "store/index/table/flag_counts.h"

#include <algorithm>

#include "foundation/strings.h"

namespace ombrelin {
namespace {

bool IsSeen(const IndexItemPropertyContainer& row) { return ContainsNoCase(row.Text("FLAGSTATUS"), "\\SEEN"); }

// Adds the row to the counts, or with -1 takes it away.
void Count(FOLDERSTATUSTYPE& counts, const IndexItemPropertyContainer& row, int32_t sign) {
  const std::string_view flags = row.Text("FLAGSTATUS");
  counts.Messages += sign;
  counts.Seen += sign * ContainsNoCase(flags, "\\SEEN");
  counts.Answered += sign * ContainsNoCase(flags, "\\ANSWERED");
  counts.Flagged += sign * ContainsNoCase(flags, "\\FLAGGED");
  counts.Deleted += sign * ContainsNoCase(flags, "\\DELETED");
  counts.Recent += sign * ContainsNoCase(flags, "\\RECENT");
}

}  // namespace

FOLDERSTATUSTYPE CountFlags(const IndexTable& table) {
  FOLDERSTATUSTYPE counts{.LastUID = static_cast<int32_t>(table.LastUid())};
  for (const RowSlot& slot : table.Slots()) {
    Count(counts, *slot.Row, 1);
    if (counts.FirstSeen == 0 && counts.Seen > 0) counts.FirstSeen = counts.Messages;
  }
  return counts;
}

FOLDERSTATUSTYPE CountFlagsAfter(const FOLDERSTATUSTYPE& counted, const IndexTable& before, const IndexTable& after,
                                 const TableChanges& changes) {
  FOLDERSTATUSTYPE counts = counted;
  counts.LastUID = static_cast<int32_t>(after.LastUid());
  size_t first_seen = after.Slots().size();
  for (const size_t removed : changes.Removed) Count(counts, *before.Slots()[removed].Row, -1);
  for (const auto [old_slot, new_slot] : changes.Changed) {
    Count(counts, *before.Slots()[old_slot].Row, -1);
    Count(counts, *after.Slots()[new_slot].Row, 1);
    if (IsSeen(*after.Slots()[new_slot].Row)) first_seen = std::min(first_seen, new_slot);
  }
  for (const size_t added : changes.Added) {
    Count(counts, *after.Slots()[added].Row, 1);
    if (IsSeen(*after.Slots()[added].Row)) first_seen = std::min(first_seen, added);
  }

  // The rows before the old first seen one that did not change are still unseen; it, or one after it, may not be.
  // With none seen left there is none to look for: in a large folder that nobody reads, the look would go to its end.
  if (counts.Seen > 0 && counted.FirstSeen > 0 && static_cast<size_t>(counted.FirstSeen) <= before.Slots().size()) {
    const uint32_t uid = before.Slots()[static_cast<size_t>(counted.FirstSeen) - 1].Uid;
    for (size_t slot = after.LowerBound(uid); slot < first_seen; ++slot) {
      if (IsSeen(*after.Slots()[slot].Row)) first_seen = slot;
    }
  }
  counts.FirstSeen = first_seen < after.Slots().size() ? static_cast<int32_t>(first_seen) + 1 : 0;
  return counts;
}

}  // namespace ombrelin
