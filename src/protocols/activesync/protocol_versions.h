// What a client may be sent, by its protocol version. The encoder leaves out every element that the client's version
// lacks; a writer asks where a version wants another form.
#pragma once

#include "formats/wbxml/activesync_code_pages.h"

namespace ombrelin {

class AS_HTTPRequest;

enum class AS_Capability {
  EmptySyncAnswer = 1,    ///< From 12.1: a Sync without news has no body, and a refusal is a status instead of a 449.
  WipeStatusInBody = 2,   ///< From 14.0: a device that is to be wiped gets status 140 instead of a 449.
  SupportedElements = 3,  ///< From 12.0: a Change leaves out what the collection's first Sync did not name as held.
};

bool CapabilityIsSupported(const AS_HTTPRequest& request, AS_Capability capability);

/// Whether the client knows this token of the page.
bool NamespaceIsSupported(const AS_HTTPRequest& request, AS_CodePage page, int tag);

}  // namespace ombrelin
