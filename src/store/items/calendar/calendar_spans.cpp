#include "store/items/calendar/calendar_spans.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "foundation/dates.h"
#include "store/index/table/table_changes.h"

namespace ombrelin {
namespace {

// A longer appointment is tested on every query, like a series, so that the starts are searched only this far before
// a range.
constexpr int64_t kLongestListedSeconds = int64_t{31} * kSecondsPerDay;

constexpr size_t kFoldersKept = 32;

struct ListedStart {
  FileTime First{};
  uint32_t Uid = 0;
  auto operator<=>(const ListedStart&) const = default;
};

// What one version of a folder's rows holds. The rows are kept, so that a row of a later version that is the same
// object is the same row.
struct FolderSpans {
  std::shared_ptr<const StoredIndex> Rows{};
  std::vector<ListedStart> Listed{};  ///< ascending
  std::vector<uint32_t> Others{};     ///< ascending: every row that must be tested whatever the range
  uint64_t LastUse = 0;
};

struct Difference {
  std::vector<uint32_t> Dropped{};  ///< rows of the old version that are gone or changed, ascending
  std::vector<uint32_t> Fresh{};    ///< rows of the new version that are new or changed, ascending
};

// Both tables ascend in UID and have no holes.
Difference Compare(const IndexTable& before, const IndexTable& after) {
  const TableChanges changes = CompareTables(before, after);
  Difference difference;
  for (const size_t slot : changes.Removed) difference.Dropped.push_back(before.Slots()[slot].Uid);
  for (const auto [old_slot, new_slot] : changes.Changed) {
    difference.Dropped.push_back(before.Slots()[old_slot].Uid);
    difference.Fresh.push_back(after.Slots()[new_slot].Uid);
  }
  for (const size_t slot : changes.Added) difference.Fresh.push_back(after.Slots()[slot].Uid);
  std::ranges::sort(difference.Dropped);
  std::ranges::sort(difference.Fresh);
  return difference;
}

template <typename Entry, typename UidOf>
void Replace(std::vector<Entry>& entries, const std::vector<uint32_t>& dropped, std::vector<Entry> fresh,
             UidOf uid_of) {
  std::erase_if(entries, [&](const Entry& entry) { return std::ranges::binary_search(dropped, uid_of(entry)); });
  std::ranges::sort(fresh);
  const size_t kept = entries.size();
  entries.insert(entries.end(), fresh.begin(), fresh.end());
  std::inplace_merge(entries.begin(), entries.begin() + static_cast<ptrdiff_t>(kept), entries.end());
}

void Update(FolderSpans& spans, const SORTEDSTOREINDEXTYPE& index, std::shared_ptr<const StoredIndex> rows) {
  static const IndexTable kNoRows;
  const Difference difference = Compare(spans.Rows ? spans.Rows->Table : kNoRows, rows->Table);
  std::vector<ListedStart> listed;
  std::vector<uint32_t> others;
  for (const IndexItem& item : index.SelectNodesByMessageUID(difference.Fresh)) {
    const auto uid = static_cast<uint32_t>(item.GetPropertyAsInteger("UID"));
    const std::optional<RowSpan> span = SingleOccurrenceSpan(item);
    if (span && FileTime_DiffInSecs(span->First, span->Last) <= kLongestListedSeconds) {
      listed.push_back({span->First, uid});
    } else {
      others.push_back(uid);
    }
  }
  Replace(spans.Listed, difference.Dropped, std::move(listed), [](const ListedStart& start) { return start.Uid; });
  Replace(spans.Others, difference.Dropped, std::move(others), [](uint32_t uid) { return uid; });
  spans.Rows = std::move(rows);
}

}  // namespace

std::optional<std::vector<uint32_t>> CalendarRowsNear(const SORTEDSTOREINDEXTYPE& index, const TimeRange& range) {
  std::shared_ptr<const StoredIndex> rows = index.SavedRows();
  if (!rows) return std::nullopt;

  static std::mutex mutex;
  static std::map<std::string, FolderSpans, std::less<>> folders;
  static uint64_t uses = 0;
  const std::lock_guard lock(mutex);
  auto [entry, added] = folders.try_emplace(index.Location().FolderPath);
  FolderSpans& spans = entry->second;
  spans.LastUse = ++uses;
  if (added && folders.size() > kFoldersKept) {
    folders.erase(std::ranges::min_element(folders, {}, [](const auto& folder) { return folder.second.LastUse; }));
  }
  if (spans.Rows != rows) Update(spans, index, std::move(rows));

  // An event in the range starts before it ends, and ends after it starts.
  const auto first = range.Start
                         ? std::ranges::lower_bound(
                               spans.Listed, ListedStart{FILETIME_AddSeconds(*range.Start, -kLongestListedSeconds)})
                         : spans.Listed.begin();
  const auto last = range.End ? std::ranges::lower_bound(spans.Listed, ListedStart{*range.End}) : spans.Listed.end();
  std::vector<uint32_t> near = spans.Others;
  for (auto start = first; start < last; ++start) near.push_back(start->Uid);
  std::ranges::sort(near);
  return near;
}

}  // namespace ombrelin
