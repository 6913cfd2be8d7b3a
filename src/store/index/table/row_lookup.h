// A hash table from a property's text to the UIDs of the rows that may have it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace ombrelin {

/// Two flat arrays, so that copying it is cheap. Entries are never removed and hashes can collide:
/// the caller checks each candidate against its row.
class RowLookup {
 public:
  void Add(std::string_view text, uint32_t uid);

  /// Calls `visit(uid)` for each candidate, in no particular order.
  template <typename Visit>
  void ForEachCandidate(std::string_view text, Visit&& visit) const {
    if (buckets_.empty()) return;
    const uint32_t hash = Hash(text);
    for (uint32_t at = buckets_[hash % buckets_.size()]; at != kNone; at = entries_[at].Next) {
      if (entries_[at].Hash == hash) visit(entries_[at].Uid);
    }
  }

  size_t Size() const { return entries_.size(); }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  struct Entry {
    uint32_t Hash = 0;
    uint32_t Uid = 0;
    uint32_t Next = kNone;
  };

  static uint32_t Hash(std::string_view text);
  void Link(uint32_t entry);

  std::vector<uint32_t> buckets_;
  std::vector<Entry> entries_;
};

}  // namespace ombrelin
