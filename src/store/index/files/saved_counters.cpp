#include "store/index/files/saved_counters.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "foundation/strings.h"

namespace ombrelin {
namespace {

bool IsSeen(const RowSlot& slot) { return ContainsNoCase(slot.Row->Text("FLAGSTATUS"), "\\SEEN"); }

// Adds a row's flags to the counters, or takes them away.
void CountRow(FOLDERSTATUSTYPE& status, const RowSlot& slot, int32_t sign) {
  const std::string_view flags = slot.Row->Text("FLAGSTATUS");
  status.Messages += sign;
  status.Seen += sign * ContainsNoCase(flags, "\\SEEN");
  status.Answered += sign * ContainsNoCase(flags, "\\ANSWERED");
  status.Flagged += sign * ContainsNoCase(flags, "\\FLAGGED");
  status.Deleted += sign * ContainsNoCase(flags, "\\DELETED");
  status.Recent += sign * ContainsNoCase(flags, "\\RECENT");
}

// The place of the first seen row after the changes. Only the rows that changed can have become seen; only when the
// first seen row of before is gone, or no longer seen, are those after it looked at, up to the first that is.
int32_t FirstSeenAfter(const IndexTable& before, int32_t first_seen, const IndexTable& after,
                       const TableChanges& changes, int32_t seen) {
  if (seen == 0) return 0;
  const std::vector<RowSlot>& slots = after.Slots();
  size_t first = std::numeric_limits<size_t>::max();
  for (const TableChanges::ChangedRow& changed : changes.Changed) {
    if (IsSeen(slots[changed.NewSlot])) first = std::min(first, changed.NewSlot);
  }
  for (const size_t added : changes.Added) {
    if (IsSeen(slots[added])) first = std::min(first, added);
  }
  if (first_seen > 0) {
    const uint32_t uid = before.Slots()[first_seen - 1].Uid;
    size_t slot = after.LowerBound(uid);
    if (slot < slots.size() && slots[slot].Uid == uid && IsSeen(slots[slot])) {
      first = std::min(first, slot);
    } else {
      for (; slot < std::min(first, slots.size()); ++slot) {
        if (!IsSeen(slots[slot])) continue;
        first = slot;
        break;
      }
    }
  } else if (first == std::numeric_limits<size_t>::max()) {
    return CountRows(after).FirstSeen;
  }
  return first < slots.size() ? static_cast<int32_t>(first + 1) : CountRows(after).FirstSeen;
}

// The versions whose counters are known, each with a hold on it that does not keep it alive.
class CountedVersions {
 public:
  std::optional<FOLDERSTATUSTYPE> Find(const std::shared_ptr<const StoredIndex>& stored) {
    const std::lock_guard lock(mutex_);
    const auto found = counted_.find(stored.get());
    if (found == counted_.end() || found->second.Version.lock() != stored) return std::nullopt;
    return found->second.Counters;
  }

  void Keep(const std::shared_ptr<const StoredIndex>& stored, const FOLDERSTATUSTYPE& counters) {
    const std::lock_guard lock(mutex_);
    counted_.insert_or_assign(stored.get(), Counted{stored, counters});
    // Versions that nobody holds any more go once there are twice as many as after the last sweep.
    if (counted_.size() < 2 * swept_size_) return;
    std::erase_if(counted_, [](const auto& entry) { return entry.second.Version.expired(); });
    swept_size_ = std::max<size_t>(counted_.size(), kLeastSweep);
  }

 private:
  static constexpr size_t kLeastSweep = 64;

  struct Counted {
    std::weak_ptr<const StoredIndex> Version;
    FOLDERSTATUSTYPE Counters;
  };

  std::mutex mutex_;
  std::unordered_map<const StoredIndex*, Counted> counted_;
  size_t swept_size_ = kLeastSweep;
};

CountedVersions& Counted() {
  static CountedVersions versions;
  return versions;
}

}  // namespace

FOLDERSTATUSTYPE CountersAfter(const IndexTable& before, FOLDERSTATUSTYPE counted, const IndexTable& after,
                               const TableChanges& changes) {
  for (const size_t removed : changes.Removed) CountRow(counted, before.Slots()[removed], -1);
  for (const TableChanges::ChangedRow& changed : changes.Changed) {
    CountRow(counted, before.Slots()[changed.OldSlot], -1);
    CountRow(counted, after.Slots()[changed.NewSlot], 1);
  }
  for (const size_t added : changes.Added) CountRow(counted, after.Slots()[added], 1);
  counted.FirstSeen = FirstSeenAfter(before, counted.FirstSeen, after, changes, counted.Seen);
  return counted;
}

FOLDERSTATUSTYPE CountRows(const IndexTable& table) {
  FOLDERSTATUSTYPE status;
  for (const RowSlot& slot : table.Slots()) {
    CountRow(status, slot, 1);
    if (status.FirstSeen == 0 && status.Seen > 0) status.FirstSeen = status.Messages;
  }
  return status;
}

FOLDERSTATUSTYPE SavedCounters(const std::shared_ptr<const StoredIndex>& stored) {
  if (const auto known = Counted().Find(stored)) return *known;
  const FOLDERSTATUSTYPE counters = CountRows(stored->Table);
  Counted().Keep(stored, counters);
  return counters;
}

void NoteSavedOver(const std::shared_ptr<const StoredIndex>& before, const std::shared_ptr<const StoredIndex>& after,
                   const TableChanges& changes) {
  if (const auto known = Counted().Find(before))
    Counted().Keep(after, CountersAfter(before->Table, *known, after->Table, changes));
}

}  // namespace ombrelin
