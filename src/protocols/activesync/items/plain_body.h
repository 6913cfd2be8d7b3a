// The plain text body of a calendar, task or contact item, which each version writes in its own place.
#pragma once

#include <string_view>

#include "foundation/xml_document.h"
#include "protocols/activesync/body_writer.h"

namespace ombrelin {

/// Writes the text as a body in both forms: the "Body" of the item's own page (`page`, such as "Calendar"), which is
/// 2.5's, and AirSyncBase's, which 12.0 brought. The encoder keeps the one that the client's version knows.
void AS_WritePlainBody(AS_Writer& xml, std::string_view page, std::string_view text);

/// Where the text of a body that a device sent lies: in "Data" inside "Body", or, from 2.5, in "Body" itself.
struct PlainBodyText {
  XmlNode Container;
  std::string_view Element;
};

/// The place of the body's text in an item's ApplicationData (`data`); a place without an element when it has none.
PlainBodyText AS_FindPlainBody(XmlNode data);

}  // namespace ombrelin
