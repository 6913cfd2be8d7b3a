// The rows of one index, in UID order.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/index/table/property_container.h"
#include "store/index/table/row_lookup.h"
#include "store/index/table/shared_chunks.h"

namespace ombrelin {

/// A row's place in a table.
struct RowSlot {
  std::shared_ptr<IndexItemPropertyContainer> Row{};  ///< null in a hole
  uint32_t Uid = 0;
  uint32_t PlaceInFile = 0;  ///< from 1; 0 for a row that was not read from a file
  bool Edited = false;       ///< read it through IndexTable::IsEdited, as a shared chunk holds another table's
};

/// A chunk that a copy takes for itself holds none of its rows yet.
struct ForgetEdit {
  void operator()(RowSlot& slot) const { slot.Edited = false; }
};

/// A few hundred slots to a chunk: a copy costs a pointer for each chunk, a change a chunk.
using TableSlots = SharedChunks<RowSlot, 256, ForgetEdit>;

/// Any number of threads may read a table that nobody changes. A copy shares its slots, in chunks,
/// its rows and its lookups with the original, and copies each piece when it first changes it, so
/// that a change to one row of a large table copies none of the others; the original must not
/// change afterwards.
///
/// Removing a row leaves a hole, which keeps removal cheap and slot numbers stable until Compact.
class IndexTable {
 public:
  IndexTable() = default;
  IndexTable(const IndexTable& other);
  IndexTable(IndexTable&& other) noexcept;

  const TableSlots& Slots() const { return slots_; }
  size_t RowCount() const { return slots_.size() - holes_.size(); }
  bool HasHoles() const { return !holes_.empty(); }

  /// Whether this table made or changed the row since it was copied.
  bool IsEdited(size_t slot) const { return slots_.IsOwn(slot) && slots_[slot].Edited; }

  /// The slots of which IsEdited holds, ascending. It reads only the chunks that this table changed.
  std::vector<size_t> EditedSlots() const;

  uint32_t LastUid() const { return last_uid_; }
  void RaiseLastUid(uint32_t uid);

  /// The first slot whose UID is at least `uid`; the number of slots when there is none.
  size_t LowerBound(uint32_t uid) const;

  /// The slot of a row.
  std::optional<size_t> FindUid(uint32_t uid) const;
  std::optional<size_t> FindId(std::string_view id) const;

  /// The first slot whose row has exactly this text, which is empty for an absent property.
  std::optional<size_t> FindProperty(std::string_view name, std::string_view value) const;

  /// Adds a row under its UID, under the next free one when that is taken, or under a new one when
  /// it has none. Its slot; nothing when it has no ID or another row's, or the UIDs have run out.
  std::optional<size_t> Add(IndexItemPropertyContainer row, uint32_t place_in_file = 0);

  /// Changes a property other than the UID. False for an ID that is empty or another row's.
  bool Set(size_t slot, std::string_view name, std::string_view value);
  void Unset(size_t slot, std::string_view name);

  void Remove(size_t slot);

  /// Closes the holes.
  void Compact();

  /// Roughly, in bytes. Kept as rows change, as a large table is too long to walk for it.
  size_t MemoryUse() const { return bytes_; }

 private:
  std::optional<size_t> FindIn(const RowLookup& lookup, std::string_view name, std::string_view value) const;
  RowLookup BuildLookup(std::string_view name) const;
  IndexItemPropertyContainer& Edit(size_t slot);

  TableSlots slots_;
  std::vector<uint32_t> holes_;  // the UIDs of the holes, which keep their slots' UIDs
  uint32_t last_uid_ = 0;
  size_t bytes_ = 0;  // of the rows outside holes
  RowLookup ids_;

  // Made by the first search for a property, which may come from any reader.
  mutable std::mutex searched_mutex_;
  mutable std::map<std::string, RowLookup, std::less<>> searched_;
};

}  // namespace ombrelin
