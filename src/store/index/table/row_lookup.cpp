#include "store/index/table/row_lookup.h"

#include <utility>

namespace ombrelin {

void RowLookup::Add(std::string_view text, uint32_t uid) {
  if (entries_.size() >= buckets_.size()) {
    buckets_.assign(2 * entries_.size() + 16, kNone);
    for (uint32_t entry = 0; entry < entries_.size(); ++entry) Link(entry);
  }
  entries_.push_back({Hash(text), uid});
  Link(static_cast<uint32_t>(entries_.size() - 1));
}

uint32_t RowLookup::Hash(std::string_view text) { return static_cast<uint32_t>(std::hash<std::string_view>()(text)); }

void RowLookup::Link(uint32_t entry) {
  entries_[entry].Next = std::exchange(buckets_[entries_[entry].Hash % buckets_.size()], entry);
}

}  // namespace ombrelin
