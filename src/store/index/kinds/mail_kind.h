// Mail, notes and text messages as the index sees them.
#pragma once

#include "store/index/item_kind.h"

namespace ombrelin {

/// Items whose file is a message and whose row comes from its headers. What a setter changes lives
/// in the row only, except in a note, whose file is generated from the row.
class MailKind : public ItemKind {
 public:
  bool Scan(SORTEDSTOREINDEXTYPE& index) const override;
  bool LoadItem(IndexItem& item) const override;
  std::optional<PropertyValue> GetProperty(const IndexItem& item, std::string_view name) const override;
  bool SetProperty(IndexItem& item, std::string_view name, const PropertyValue& value) const override;
  bool SaveItem(IndexItem& item) const override;
};

}  // namespace ombrelin
