// The files of a mailbox's file area as the index sees them.
#pragma once

#include "store/index/kinds/mail_kind.h"

namespace ombrelin {

/// Each file is stored as a message and indexed like one, but has properties of its own. Its
/// setter takes the row's names as they are. The protocol that owns the area deletes its files.
class FileAreaKind final : public MailKind {
 public:
  std::optional<PropertyValue> GetProperty(const IndexItem& item, std::string_view name) const override;
  bool SetProperty(IndexItem& item, std::string_view name, const PropertyValue& value) const override;
  bool DeleteItem(const IndexItem& item) const override;
};

}  // namespace ombrelin
