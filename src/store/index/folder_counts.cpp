#include "store/index/folder_counts.h"

#include <mutex>
#include <optional>
#include <unordered_map>

#include "foundation/strings.h"

namespace ombrelin {
namespace {

// What one row adds to the counters, or takes away with -1.
void CountRow(const IndexItemPropertyContainer& row, int sign, FOLDERSTATUSTYPE& status) {
  const std::string_view flags = row.Text("FLAGSTATUS");
  status.Messages += sign;
  status.Seen += sign * ContainsNoCase(flags, "\\SEEN");
  status.Answered += sign * ContainsNoCase(flags, "\\ANSWERED");
  status.Flagged += sign * ContainsNoCase(flags, "\\FLAGGED");
  status.Deleted += sign * ContainsNoCase(flags, "\\DELETED");
  status.Recent += sign * ContainsNoCase(flags, "\\RECENT");
}

// The place of the first seen row, from 1; 0 when none is. Walks only up to that row.
int32_t FirstSeenPlace(const IndexTable& rows) {
  int32_t place = 0;
  for (const RowSlot& slot : rows.Slots()) {
    ++place;
    if (ContainsNoCase(slot.Row->Text("FLAGSTATUS"), "\\SEEN")) return place;
  }
  return 0;
}

struct Counted {
  std::weak_ptr<const StoredIndex> Version{};
  FOLDERSTATUSTYPE Counts{};
};

// By the version's address; an entry whose version has gone is stale, whatever now lies there.
class CountsKept {
 public:
  std::optional<FOLDERSTATUSTYPE> Find(const std::shared_ptr<const StoredIndex>& version) {
    const std::lock_guard lock(mutex_);
    const auto found = kept_.find(version.get());
    if (found == kept_.end() || found->second.Version.lock() != version) return std::nullopt;
    return found->second.Counts;
  }

  void Keep(const std::shared_ptr<const StoredIndex>& version, const FOLDERSTATUSTYPE& counts) {
    const std::lock_guard lock(mutex_);
    if (kept_.size() >= prune_at_) {
      std::erase_if(kept_, [](const auto& entry) { return entry.second.Version.expired(); });
      prune_at_ = std::max(kMinimumPrune, 2 * kept_.size());
    }
    kept_[version.get()] = {version, counts};
  }

 private:
  static constexpr size_t kMinimumPrune = 64;

  std::mutex mutex_;
  std::unordered_map<const StoredIndex*, Counted> kept_;
  size_t prune_at_ = kMinimumPrune;
};

CountsKept& Kept() {
  static CountsKept kept;
  return kept;
}

}  // namespace

FOLDERSTATUSTYPE CountRows(const IndexTable& rows) {
  FOLDERSTATUSTYPE status{.LastUID = static_cast<int32_t>(rows.LastUid())};
  for (const RowSlot& slot : rows.Slots()) {
    CountRow(*slot.Row, 1, status);
    if (status.FirstSeen == 0 && status.Seen > 0) status.FirstSeen = status.Messages;
  }
  return status;
}

FOLDERSTATUSTYPE CountChangedRows(const FOLDERSTATUSTYPE& counted, const IndexTable& before, const IndexTable& after,
                                  const TableChanges& changes) {
  FOLDERSTATUSTYPE status = counted;
  status.LastUID = static_cast<int32_t>(after.LastUid());
  for (const size_t slot : changes.Removed) CountRow(*before.Slots()[slot].Row, -1, status);
  for (const auto [old_slot, new_slot] : changes.Changed) {
    CountRow(*before.Slots()[old_slot].Row, -1, status);
    CountRow(*after.Slots()[new_slot].Row, 1, status);
  }
  for (const size_t slot : changes.Added) CountRow(*after.Slots()[slot].Row, 1, status);
  if (changes.Removed.empty() && changes.Changed.empty() && changes.Added.empty()) return status;
  status.FirstSeen = status.Seen > 0 ? FirstSeenPlace(after) : 0;
  return status;
}

FOLDERSTATUSTYPE SavedCounts(const std::shared_ptr<const StoredIndex>& saved) {
  if (const auto counts = Kept().Find(saved)) return *counts;
  const FOLDERSTATUSTYPE counts = CountRows(saved->Table);
  Kept().Keep(saved, counts);
  return counts;
}

void CarryCounts(const std::shared_ptr<const StoredIndex>& before, const TableChanges& changes,
                 const std::shared_ptr<const StoredIndex>& after) {
  if (!before || !after || before == after) return;
  if (const auto counts = Kept().Find(before)) {
    Kept().Keep(after, CountChangedRows(*counts, before->Table, after->Table, changes));
  }
}

}  // namespace ombrelin
