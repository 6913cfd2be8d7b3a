// One UID belongs to one item of a collection: an upload that would give a second item the UID of another is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http/handler.h"
#include "protocols/dav/framework/object_class.h"
#include "protocols/dav/framework/uploaded_objects.h"

namespace ombrelin {

class StoreFolder;

/// The href of the folder's item, other than `own_id` (empty for a new item), that holds `uid` in `uid_field`; the
/// href lies in `collection` (a decoded path), by default the collection of the request's URL. Nothing for an empty
/// UID, when no other item holds it, or when `own_id` holds it already. Leaves `own_id` current when it is given.
std::optional<std::string> FindUIDHolder(StoreFolder& folder, const MESSAGECOMMANDPACK& command,
                                         std::string_view uid_field, std::string_view uid, std::string_view own_id,
                                         ObjectClass object_class, std::string_view collection = {});

/// 403 with "no-uid-conflict" of CalDAV or CardDAV, naming the href of the item that holds the UID.
HttpResponse UIDConflictResponse(const MESSAGECOMMANDPACK& command, UploadedObject kind, std::string_view href);

}  // namespace ombrelin
