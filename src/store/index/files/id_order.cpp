#include "store/index/files/id_order.h"

#include <algorithm>

namespace ombrelin {
namespace {

constexpr uint32_t kGone = UINT32_MAX;

struct ById {
  const IndexTable& Table;
  bool operator()(uint32_t left, uint32_t right) const {
    return Table.Slots()[left].Row->Id() < Table.Slots()[right].Row->Id();
  }
};

// Where each slot of the old table went in the new one: both ascend in UID, and the rows that were neither removed
// nor added are the same rows in both.
std::vector<uint32_t> MapOldSlots(size_t old_rows, const TableChanges& changes) {
  std::vector<uint32_t> new_of_old(old_rows, kGone);
  auto removed = changes.Removed.begin();
  auto added = changes.Added.begin();
  uint32_t new_slot = 0;
  for (size_t old_slot = 0; old_slot < old_rows; ++old_slot) {
    if (removed != changes.Removed.end() && *removed == old_slot) {
      ++removed;
      continue;
    }
    for (; added != changes.Added.end() && *added == new_slot; ++added) ++new_slot;
    new_of_old[old_slot] = new_slot++;
  }
  return new_of_old;
}

}  // namespace

std::vector<uint32_t> SortById(const IndexTable& table) {
  std::vector<uint32_t> order(table.Slots().size());
  for (uint32_t slot = 0; slot < order.size(); ++slot) order[slot] = slot;
  std::ranges::sort(order, ById{table});
  return order;
}

std::vector<uint32_t> KeepIdOrder(const StoredIndex& before, const IndexTable& after, const TableChanges& changes) {
  const IndexTable& old_table = before.Table;
  if (before.IdOrder.size() != old_table.Slots().size()) return SortById(after);

  std::vector<uint32_t> new_of_old = MapOldSlots(old_table.Slots().size(), changes);
  std::vector<uint32_t> anew(changes.Added.begin(), changes.Added.end());
  for (const auto [old_slot, new_slot] : changes.Changed) {
    if (old_table.Slots()[old_slot].Row->Id() == after.Slots()[new_slot].Row->Id()) continue;
    new_of_old[old_slot] = kGone;
    anew.push_back(static_cast<uint32_t>(new_slot));
  }
  std::vector<uint32_t> kept;
  kept.reserve(after.Slots().size());
  for (const uint32_t old_slot : before.IdOrder) {
    if (new_of_old[old_slot] != kGone) kept.push_back(new_of_old[old_slot]);
  }
  if (anew.empty()) return kept;

  std::ranges::sort(anew, ById{after});
  std::vector<uint32_t> order;
  order.reserve(after.Slots().size());
  auto next = kept.begin();
  for (const uint32_t slot : anew) {
    const auto place = std::lower_bound(next, kept.end(), slot, ById{after});
    order.insert(order.end(), next, place);
    order.push_back(slot);
    next = place;
  }
  order.insert(order.end(), next, kept.end());
  return order;
}

std::vector<uint32_t> IdOrderOfFile(const IndexTable& table) {
  std::vector<uint32_t> by_place;
  for (uint32_t slot = 0; slot < table.Slots().size(); ++slot) {
    const uint32_t place = table.Slots()[slot].PlaceInFile;
    if (place == 0) return {};
    if (by_place.size() < place) by_place.resize(place, kGone);
    by_place[place - 1] = slot;
  }
  std::erase(by_place, kGone);
  const bool ascending = std::ranges::adjacent_find(by_place, [&](uint32_t left, uint32_t right) {
                           return !ById{table}(left, right);
                         }) == by_place.end();
  return ascending ? by_place : std::vector<uint32_t>{};
}

}  // namespace ombrelin
