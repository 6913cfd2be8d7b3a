#include "store/index/table/row_lookup.h"

#include <algorithm>
#include <utility>

namespace ombrelin {
namespace {

// A search reads one group, and a copy costs a pointer for each.
constexpr size_t kEntriesPerGroup = 256;
constexpr size_t kFewestGroups = 4;

}  // namespace

RowLookup::RowLookup(RowLookup&& other) noexcept
    : groups_(std::move(other.groups_)),
      size_(std::exchange(other.size_, 0)),
      owner_(std::exchange(other.owner_, NewChunkOwner())) {}

RowLookup& RowLookup::operator=(const RowLookup& other) {
  if (this != &other) *this = RowLookup(other);
  return *this;
}

RowLookup& RowLookup::operator=(RowLookup&& other) noexcept {
  groups_ = std::move(other.groups_);
  size_ = std::exchange(other.size_, 0);
  owner_ = std::exchange(other.owner_, NewChunkOwner());
  return *this;
}

void RowLookup::Add(std::string_view text, uint32_t uid) {
  const size_t groups = groups_ ? groups_->List.size() : 0;
  if (size_ >= groups * kEntriesPerGroup) Regroup(std::max(kFewestGroups, 2 * groups));
  const uint32_t hash = Hash(text);
  std::vector<Entry>& entries = Own(hash & (groups_->List.size() - 1)).Entries;
  entries.insert(std::ranges::upper_bound(entries, hash, {}, &Entry::Hash), {hash, uid});
  ++size_;
}

uint32_t RowLookup::Hash(std::string_view text) { return static_cast<uint32_t>(std::hash<std::string_view>()(text)); }

void RowLookup::Regroup(size_t groups) {
  auto regrouped =
      std::make_shared<Groups>(Groups{.Owner = owner_, .List = std::vector<std::shared_ptr<Group>>(groups)});
  for (auto& group : regrouped->List) group = std::make_shared<Group>(Group{.Owner = owner_});
  // Each new group takes its entries from one old group, and so in the order of their hashes.
  if (groups_) {
    for (const auto& group : groups_->List) {
      for (const Entry& entry : group->Entries) regrouped->List[entry.Hash & (groups - 1)]->Entries.push_back(entry);
    }
  }
  groups_ = std::move(regrouped);
}

RowLookup::Group& RowLookup::Own(size_t group) {
  if (groups_->Owner != owner_) groups_ = std::make_shared<Groups>(Groups{.Owner = owner_, .List = groups_->List});
  std::shared_ptr<Group>& shared = groups_->List[group];
  if (shared->Owner != owner_) shared = std::make_shared<Group>(Group{.Owner = owner_, .Entries = shared->Entries});
  return *shared;
}

}  // namespace ombrelin
