#include "store/index/table/index_table.h"

#include <algorithm>

namespace ombrelin {
namespace {

// Beyond its block of properties a row costs its slot, two allocations and its lookup entries.
constexpr size_t kRowOverhead = 160;

size_t RowBytes(const IndexItemPropertyContainer& row) { return kRowOverhead + row.MemoryUse(); }

}  // namespace

IndexTable::IndexTable(const IndexTable& other)
    : slots_(other.slots_), holes_(other.holes_), last_uid_(other.last_uid_), bytes_(other.bytes_), ids_(other.ids_) {
  const std::lock_guard lock(other.searched_mutex_);
  searched_ = other.searched_;
}

IndexTable::IndexTable(IndexTable&& other) noexcept
    : slots_(std::move(other.slots_)),
      holes_(std::move(other.holes_)),
      last_uid_(other.last_uid_),
      bytes_(other.bytes_),
      ids_(std::move(other.ids_)),
      searched_(std::move(other.searched_)) {}

std::vector<size_t> IndexTable::EditedSlots() const {
  std::vector<size_t> edited;
  slots_.ForEachOwn([&](size_t place, const RowSlot& slot) {
    if (slot.Edited && slot.Row) edited.push_back(place);
  });
  return edited;
}

void IndexTable::RaiseLastUid(uint32_t uid) { last_uid_ = std::max(last_uid_, uid); }

size_t IndexTable::LowerBound(uint32_t uid) const {
  if (slots_.empty() || slots_.back().Uid < uid) return slots_.size();
  return slots_.LowerBound(uid, [](const RowSlot& slot) { return slot.Uid; });
}

std::optional<size_t> IndexTable::FindUid(uint32_t uid) const {
  const size_t slot = LowerBound(uid);
  if (slot == slots_.size() || slots_[slot].Uid != uid || !slots_[slot].Row) return std::nullopt;
  return slot;
}

std::optional<size_t> IndexTable::FindId(std::string_view id) const { return FindIn(ids_, "ID", id); }

std::optional<size_t> IndexTable::FindProperty(std::string_view name, std::string_view value) const {
  if (value.empty()) {
    size_t place = 0;
    for (const RowSlot& slot : slots_) {
      if (slot.Row && slot.Row->Text(name).empty()) return place;
      ++place;
    }
    return std::nullopt;
  }
  const std::lock_guard lock(searched_mutex_);
  auto lookup = searched_.find(name);
  if (lookup == searched_.end()) lookup = searched_.emplace(name, BuildLookup(name)).first;
  return FindIn(lookup->second, name, value);
}

std::optional<size_t> IndexTable::Add(IndexItemPropertyContainer row, uint32_t place_in_file) {
  if (row.Id().empty() || FindId(row.Id())) return std::nullopt;

  const uint32_t own_uid = row.Number("UID");
  uint32_t uid = own_uid != 0 ? own_uid : last_uid_ + 1;
  while (uid != 0 && FindUid(uid)) ++uid;
  if (uid == 0) return std::nullopt;
  if (uid != own_uid) row.Set("UID", std::to_string(uid));
  RaiseLastUid(uid);

  ids_.Add(row.Id(), uid);
  for (auto& [name, lookup] : searched_) {
    if (const std::string_view text = row.Text(name); !text.empty()) lookup.Add(text, uid);
  }

  const size_t slot = LowerBound(uid);
  RowSlot filled{std::make_shared<IndexItemPropertyContainer>(std::move(row)), uid, place_in_file, true};
  bytes_ += RowBytes(*filled.Row);
  if (slot < slots_.size() && slots_[slot].Uid == uid) {
    std::erase(holes_, uid);
    slots_.Edit(slot) = std::move(filled);
  } else {
    slots_.Insert(slot, std::move(filled));
  }
  return slot;
}

bool IndexTable::Set(size_t slot, std::string_view name, std::string_view value) {
  const bool is_id = name == "ID";
  if (slots_[slot].Row->Text(name) == value && !value.empty()) return true;
  if (is_id && (value.empty() || FindId(value))) return false;

  IndexItemPropertyContainer& row = Edit(slot);
  bytes_ -= RowBytes(row);
  row.Set(name, value);
  bytes_ += RowBytes(row);
  if (is_id) ids_.Add(row.Id(), slots_[slot].Uid);
  if (const auto lookup = searched_.find(name); lookup != searched_.end() && !row.Text(name).empty()) {
    lookup->second.Add(row.Text(name), slots_[slot].Uid);
  }
  return true;
}

void IndexTable::Unset(size_t slot, std::string_view name) {
  IndexItemPropertyContainer& row = Edit(slot);
  bytes_ -= RowBytes(row);
  row.Remove(name);
  bytes_ += RowBytes(row);
}

void IndexTable::Remove(size_t slot) {
  RowSlot& place = slots_.Edit(slot);
  bytes_ -= RowBytes(*place.Row);
  place.Row.reset();
  holes_.push_back(place.Uid);
}

void IndexTable::Compact() {
  if (!holes_.empty()) {
    std::vector<size_t> places;
    places.reserve(holes_.size());
    for (const uint32_t uid : holes_) places.push_back(LowerBound(uid));
    std::ranges::sort(places);
    slots_.Erase(places);
    holes_.clear();
  }

  // Stale entries only cost a comparison, so they go once they outnumber the rows.
  const auto is_stale = [&](const RowLookup& lookup) { return lookup.Size() > 2 * slots_.size() + 16; };
  if (is_stale(ids_)) ids_ = BuildLookup("ID");
  std::erase_if(searched_, [&](const auto& entry) { return is_stale(entry.second); });
}

std::optional<size_t> IndexTable::FindIn(const RowLookup& lookup, std::string_view name, std::string_view value) const {
  std::optional<size_t> first;
  lookup.ForEachCandidate(value, [&](uint32_t uid) {
    const std::optional<size_t> slot = FindUid(uid);
    if (slot && (!first || *slot < *first) && slots_[*slot].Row->Text(name) == value) first = slot;
  });
  return first;
}

RowLookup IndexTable::BuildLookup(std::string_view name) const {
  RowLookup lookup;
  for (const RowSlot& slot : slots_) {
    const std::string_view text = slot.Row ? slot.Row->Text(name) : std::string_view();
    if (!text.empty()) lookup.Add(text, slot.Uid);
  }
  return lookup;
}

IndexItemPropertyContainer& IndexTable::Edit(size_t slot) {
  RowSlot& place = slots_.Edit(slot);
  if (place.Edited) return *place.Row;
  bytes_ -= RowBytes(*place.Row);
  place.Row = std::make_shared<IndexItemPropertyContainer>(*place.Row);
  bytes_ += RowBytes(*place.Row);
  place.Edited = true;
  return *place.Row;
}

}  // namespace ombrelin
