// Search: a device looks for a text in the postoffice's address list or in the mailbox's folders.
#pragma once

#include "protocols/activesync/response.h"

namespace ombrelin {

/// Matching is a case-insensitive substring test on a few fields of each entry or item. Results are sorted by their
/// text, and each is listed once. A store name that leads outside the mailbox finds nothing, with status 6.
HandlerResult AS_Cmd_Search(AS_HTTPRequest& request, AS_HTTPResponse& response);

}  // namespace ombrelin
