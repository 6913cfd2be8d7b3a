// A hash table from a property's text to the UIDs of the rows that may have it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "store/index/table/shared_chunks.h"

namespace ombrelin {

/// Entries are never removed and hashes can collide: the caller checks each candidate against its
/// row. The entries lie in groups by hash, which copies share: a copy costs a pointer, its first
/// entry a pointer for each group, and each entry copies only its group. As with SharedChunks, the
/// lookup that was copied must not change afterwards.
class RowLookup {
 public:
  RowLookup() = default;
  RowLookup(const RowLookup& other) : groups_(other.groups_), size_(other.size_) {}
  RowLookup(RowLookup&& other) noexcept;
  RowLookup& operator=(const RowLookup& other);
  RowLookup& operator=(RowLookup&& other) noexcept;

  void Add(std::string_view text, uint32_t uid);

  /// Calls `visit(uid)` for each candidate, in no particular order.
  template <typename Visit>
  void ForEachCandidate(std::string_view text, Visit&& visit) const {
    if (!groups_) return;
    const uint32_t hash = Hash(text);
    const std::vector<Entry>& entries = groups_->List[hash & (groups_->List.size() - 1)]->Entries;
    for (auto entry = std::ranges::lower_bound(entries, hash, {}, &Entry::Hash);
         entry != entries.end() && entry->Hash == hash; ++entry) {
      visit(entry->Uid);
    }
  }

  size_t Size() const { return size_; }

 private:
  struct Entry {
    uint32_t Hash = 0;
    uint32_t Uid = 0;
  };
  struct Group {
    uint64_t Owner = 0;
    std::vector<Entry> Entries{};  // by hash
  };
  struct Groups {
    uint64_t Owner = 0;
    std::vector<std::shared_ptr<Group>> List{};  // a power of two of them, chosen by the hash's low bits
  };

  static uint32_t Hash(std::string_view text);
  void Regroup(size_t groups);
  Group& Own(size_t group);

  std::shared_ptr<Groups> groups_;  // null while there is no entry
  size_t size_ = 0;
  uint64_t owner_ = NewChunkOwner();
};

}  // namespace ombrelin
