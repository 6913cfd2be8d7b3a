// How commands and item writers write an answer. It is XML only on its way to the WBXML encoder, so every text reaches
// the device byte for byte. Names carry their namespace as a prefix ("Email:Subject"), except in the command's own.
#pragma once

#include <string_view>

#include "foundation/xml_writer.h"

namespace ombrelin {

/// An answer, or a piece of one that is built apart and then appended. An element holds one text or other elements.
class AS_Writer : public XmlWriter {
 public:
  AS_Writer() : XmlWriter(XmlReader::Wbxml) {}

  bool IsEmpty() const { return Xml().empty(); }

  /// Writes a "Status" element from a number or a command's enum.
  template <typename Code>
  void Status(Code code) {
    Element("Status", static_cast<int>(code));
  }
};

struct PropOptions {
  /// Bytes that belong to no UTF-8 character are left out.
  bool ValidateUtf8 = true;
  /// An empty text still gives an element.
  bool IncludeEmpty = false;
};

/// Writes one value as an element. False when it was empty, and so left out.
bool AS_WriteProp(AS_Writer& xml, std::string_view tag, std::string_view text, PropOptions options = {});

}  // namespace ombrelin
