// What the caller may do in the postoffice's public store. Its access list decides for every user, the mailbox's own
// full rights included: a request that reads or changes the store through its URL or its "Destination:" takes the
// rights that the list gives.
#pragma once

#include <optional>
#include <string>

#include "http/request_record.h"

namespace ombrelin {

/// The caller's rights on the public store; nothing when the list gives them none.
std::optional<std::string> GetPublicStoreRights(const MESSAGECOMMANDPACK& command);

/// Lowers the record's access level to the caller's rights on the public store when the request names the store.
/// False when it names the store and the caller has no rights there.
bool ApplyPublicStoreRights(MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
