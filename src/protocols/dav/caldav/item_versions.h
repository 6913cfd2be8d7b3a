// The entity tags of appointments, tasks and contacts, and the "If-Match:" test that guards their changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "http/request_record.h"

namespace ombrelin {

class StoreFolder;

/// The tag that GET and the listings give the item once it has this stamp.
std::string GetFormattedETag(std::string_view item_id, uint32_t stamp);

/// The tag of the folder's current item, as every answer gives it; empty when none is current.
std::string GetCurrentItemETag(const StoreFolder& folder);

/// The item id that the "If-Match:" tag names: the text after its first double quote, up to its last "-"; the whole
/// rest when it has no "-" past its first character. Empty without the header or a double quote in it.
std::string GetEntityFileName(const MESSAGECOMMANDPACK& command);

/// Whether the request's "If-Match:" lets it replace or delete the folder's current item: there is no such header,
/// or it is "*" and an item is current, or one of its tags is the current item's. Its "If-None-Match:" forbids it
/// when it is "*" and an item is current, or names the current item's tag. Call it under the folder's lock, so that
/// no other edit comes between the test and the change.
bool IfMatchHolds(const MESSAGECOMMANDPACK& command, const StoreFolder& folder);

}  // namespace ombrelin
