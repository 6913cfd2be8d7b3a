// A message's read state and follow-up flag, from its row's flag list to a device and back.
#pragma once

#include <string>
#include <string_view>

#include "foundation/xml_document.h"
#include "protocols/activesync/body_writer.h"
#include "store/index/index_item.h"

namespace ombrelin {

class AS_HTTPRequest;

/// What a device is told of a message's flags.
struct MailFlagState {
  bool Read = false;
  /// "1" replied, "3" forwarded; empty when neither, or the client does not know the element.
  std::string LastVerb{};
  /// The whole "Email:Flag" element, empty or not.
  AS_Writer Flag{};
};

MailFlagState GetMailFlagState(const AS_HTTPRequest& request, const IndexItem& item);

/// Writes the last verb and its time, when there is one.
void AS_WriteLastVerb(AS_Writer& xml, const MailFlagState& state, const IndexItem& item);

/// Takes "Read" and "Flag" from a device's "ApplicationData": the flag's dates, status and type go into the row, and
/// what the flag list gains and loses ("+SEEN -FLAGGED") is appended to `change`.
void AS_ProcessFlagNode(XmlNode data, IndexItem& item, std::string& change);

/// Applies a change to the row's flag list. True when the list changed.
bool ApplyFlagToIndexItem(IndexItem& item, std::string_view change);

}  // namespace ombrelin
