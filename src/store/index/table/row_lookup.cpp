#include "store/index/table/row_lookup.h"

#include <algorithm>
#include <utility>

namespace ombrelin {
namespace {

// A search reads one group, and a copy costs a pointer for each.
constexpr size_t kEntriesPerGroup = 128;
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
  if (size_ >= groups_.size() * kEntriesPerGroup) Regroup(std::max(kFewestGroups, 2 * groups_.size()));
  const uint32_t hash = Hash(text);
  Own(hash & (groups_.size() - 1)).Entries.push_back({hash, uid});
  ++size_;
}

uint32_t RowLookup::Hash(std::string_view text) { return static_cast<uint32_t>(std::hash<std::string_view>()(text)); }

void RowLookup::Regroup(size_t groups) {
  std::vector<std::shared_ptr<Group>> regrouped(groups);
  for (auto& group : regrouped) group = std::make_shared<Group>(Group{.Owner = owner_});
  for (const auto& group : groups_) {
    for (const Entry& entry : group->Entries) regrouped[entry.Hash & (groups - 1)]->Entries.push_back(entry);
  }
  groups_ = std::move(regrouped);
}

RowLookup::Group& RowLookup::Own(size_t group) {
  if (groups_[group]->Owner != owner_) {
    groups_[group] = std::make_shared<Group>(Group{.Owner = owner_, .Entries = groups_[group]->Entries});
  }
  return *groups_[group];
}

}  // namespace ombrelin
