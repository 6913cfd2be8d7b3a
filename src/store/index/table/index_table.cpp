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
  for (RowSlot& slot : slots_) slot.Edited = false;
  const std::lock_guard lock(other.searched_mutex_);
  searched_ = other.searched_;
}

IndexTable::IndexTable(IndexTable&& other) noexcept
    : slots_(std::move(other.slots_)),
      holes_(other.holes_),
      last_uid_(other.last_uid_),
      bytes_(other.bytes_),
      ids_(std::move(other.ids_)),
      searched_(std::move(other.searched_)) {}

void IndexTable::RaiseLastUid(uint32_t uid) { last_uid_ = std::max(last_uid_, uid); }

size_t IndexTable::LowerBound(uint32_t uid) const {
  if (slots_.empty() || slots_.back().Uid < uid) return slots_.size();
  return std::ranges::lower_bound(slots_, uid, {}, &RowSlot::Uid) - slots_.begin();
}

std::optional<size_t> IndexTable::FindUid(uint32_t uid) const {
  const size_t slot = LowerBound(uid);
  if (slot == slots_.size() || slots_[slot].Uid != uid || !slots_[slot].Row) return std::nullopt;
  return slot;
}

std::optional<size_t> IndexTable::FindId(std::string_view id) const { return FindIn(ids_, "ID", id); }

std::optional<size_t> IndexTable::FindProperty(std::string_view name, std::string_view value) const {
  if (value.empty()) {
    const auto found =
        std::ranges::find_if(slots_, [&](const RowSlot& s) { return s.Row && s.Row->Text(name).empty(); });
    return found == slots_.end() ? std::nullopt : std::optional<size_t>(found - slots_.begin());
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
  if (slot < slots_.size() && slots_[slot].Uid == uid) {
    --holes_;
  } else {
    slots_.emplace(slots_.begin() + static_cast<ptrdiff_t>(slot));
  }
  slots_[slot] = {std::make_shared<IndexItemPropertyContainer>(std::move(row)), uid, place_in_file, true};
  bytes_ += RowBytes(*slots_[slot].Row);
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
  bytes_ -= RowBytes(*slots_[slot].Row);
  slots_[slot].Row.reset();
  ++holes_;
}

void IndexTable::Compact() {
  if (holes_ > 0) std::erase_if(slots_, [](const RowSlot& slot) { return !slot.Row; });
  holes_ = 0;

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
  RowSlot& place = slots_[slot];
  if (place.Edited) return *place.Row;
  bytes_ -= RowBytes(*place.Row);
  place.Row = std::make_shared<IndexItemPropertyContainer>(*place.Row);
  bytes_ += RowBytes(*place.Row);
  place.Edited = true;
  return *place.Row;
}

}  // namespace ombrelin
