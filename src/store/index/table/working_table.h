// The rows as one handle sees them: the shared, stored ones until it changes something.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "store/index/table/stored_index.h"

namespace ombrelin {

/// Shared between a sorted index and the items selected from it.
class WorkingTable {
 public:
  /// Drops all changes and starts from `stored`; with null nothing is loaded.
  void Reset(std::shared_ptr<const StoredIndex> stored) {
    edited_.reset();
    stored_ = std::move(stored);
  }

  /// Null when nothing is loaded.
  const std::shared_ptr<const StoredIndex>& Stored() const { return stored_; }

  bool IsEdited() const { return edited_.has_value(); }

  const IndexTable& Rows() const {
    static const IndexTable kNoRows;
    return edited_ ? *edited_ : stored_ ? stored_->Table : kNoRows;
  }

  /// The same without holes, so that slots are places.
  const IndexTable& CompactRows() {
    if (edited_ && edited_->HasHoles()) edited_->Compact();
    return Rows();
  }

  /// The rows to change, in the slots they had. Something must be loaded.
  IndexTable& Edit() {
    if (!edited_) edited_.emplace(stored_->Table);
    return *edited_;
  }

 private:
  std::shared_ptr<const StoredIndex> stored_;
  std::optional<IndexTable> edited_;
};

}  // namespace ombrelin
