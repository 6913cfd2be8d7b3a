// The store folder that a request is authorised for.
#pragma once

#include <memory>
#include <optional>

#include "foundation/item_ids.h"
#include "http/request_attributes.h"
#include "http/request_record.h"
#include "protocols/dav/framework/object_class.h"

namespace ombrelin {

class Multistatus;
class StoreFolder;

/// The resource's folder, opened as `kind`; null when it does not open. Handlers open this one, never a folder that
/// they read from the URL themselves.
std::unique_ptr<StoreFolder> OpenResourceFolder(const MESSAGECOMMANDPACK& command, StoreKind kind);

/// The same, and on failure `busy` tells whether the folder is there but could not be read now (see StoreFolder_Open):
/// an item of it is then not answered as gone.
std::unique_ptr<StoreFolder> OpenResourceFolder(const MESSAGECOMMANDPACK& command, StoreKind kind, bool& busy);

/// The same for an answer about the folder's items: a folder that is there but cannot be read now marks the answer
/// busy, so that none of its items is answered as gone.
std::unique_ptr<StoreFolder> OpenResourceFolder(Multistatus& answer, StoreKind kind);

/// Whether the resource's folder is there. A PUT into one that is not is a client's conflict (409), never a failure
/// of the server.
bool ResourceFolderExists(const MESSAGECOMMANDPACK& command);

/// Whether a "/contacts/" URL goes on, after the user "@" postoffice segment of a qualified one, with a folder's name
/// other than the resource's; for a URL that names an item (`names_item`), the name of the folder before the item's.
/// Such a URL is served by the resource's folder alone, so any other name below it names nothing: neither a
/// collection nor an item.
bool NamesOtherContactsFolder(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command, bool names_item);

/// The kind of item that a URL below "/calendar/" names, as "/calendar/e.ics" does, for a method whose folder path
/// keeps the item's name (any but GET, HEAD, PUT and DELETE): an event or a task of the resource's collection, which
/// is the folder before the name, or the default one when there is none. Nothing for any other URL.
std::optional<ObjectClass> ShortFormCalendarItemClass(const RequestAttributes& attributes,
                                                      const MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
