// ResolveRecipients: a device checks addresses against the server's mailboxes, with their free/busy when asked.
#pragma once

#include "protocols/activesync/response.h"

namespace ombrelin {

/// An address that is no mailbox here gets no answer of its own.
HandlerResult AS_Cmd_ResolveRecipients(AS_HTTPRequest& request, AS_HTTPResponse& response);

}  // namespace ombrelin
