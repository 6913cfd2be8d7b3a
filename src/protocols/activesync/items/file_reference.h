// The text by which a device asks for an attachment: base64 of "folder:message id|part number".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// One that came from a device is unchecked: neither its folder nor its id may be used as a path.
struct MessagePartQualifier {
  std::string Folder{};  ///< relative to the mailbox
  std::string MessageId{};
  int PartNumber = 0;

  /// Nothing when the text does not decode, or lacks one of its two separators.
  static std::optional<MessagePartQualifier> GetFromBase64(std::string_view reference);

  std::string ToFileReference() const;
};

}  // namespace ombrelin
