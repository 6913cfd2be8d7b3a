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

namespace ombrelin {

/// A row's place in a table.
struct RowSlot {
  std::shared_ptr<IndexItemPropertyContainer> Row{};  ///< null in a hole
  uint32_t Uid = 0;
  uint32_t PlaceInFile = 0;  ///< from 1; 0 for a row that was not read from a file
  bool Edited = false;       ///< made or changed by this table, and so shared with no other
};

/// Any number of threads may read a table that nobody changes. A copy shares its rows with the
/// original and copies each when it first changes it, so the original must not change afterwards.
///
/// Removing a row leaves a hole, which keeps removal cheap and slot numbers stable until Compact.
class IndexTable {
 public:
  IndexTable() = default;
  IndexTable(const IndexTable& other);
  IndexTable(IndexTable&& other) noexcept;

  const std::vector<RowSlot>& Slots() const { return slots_; }
  size_t RowCount() const { return slots_.size() - holes_; }
  bool HasHoles() const { return holes_ > 0; }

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

  std::vector<RowSlot> slots_;
  size_t holes_ = 0;
  uint32_t last_uid_ = 0;
  size_t bytes_ = 0;  // of the rows outside holes
  RowLookup ids_;

  // Made by the first search for a property, which may come from any reader.
  mutable std::mutex searched_mutex_;
  mutable std::map<std::string, RowLookup, std::less<>> searched_;
};

}  // namespace ombrelin
