#include "protocols/activesync/items/file_reference.h"

#include "foundation/base64.h"
#include "foundation/strings.h"

namespace ombrelin {

std::optional<MessagePartQualifier> MessagePartQualifier::GetFromBase64(std::string_view reference) {
  const std::string text = FromBase64(reference).value_or("");
  // From the end, because a folder's name may hold either separator and an id holds neither.
  const size_t bar = text.rfind('|');
  const size_t colon = text.rfind(':', bar);
  if (bar == npos || colon == npos) return std::nullopt;
  return MessagePartQualifier{.Folder = text.substr(0, colon),
                              .MessageId = text.substr(colon + 1, bar - colon - 1),
                              .PartNumber = ToInt(text.substr(bar + 1))};
}

std::string MessagePartQualifier::ToFileReference() const {
  return ToBase64(Concat(Folder, ":", MessageId, "|", std::to_string(PartNumber)));
}

}  // namespace ombrelin
