// The one mapping between the URLs of DAV items and the items of the store. A client knows an item by the name that
// it put it under, which the item's row keeps; an item that came another way (ActiveSync, SyncML, delivery, import)
// is known by its id. Its id, and its UID with ".ics" or ".vcf", name it as well.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http/request_record.h"
#include "protocols/dav/framework/object_class.h"

namespace ombrelin {

class IndexItem;
class StoreFolder;

/// The decoded name that a URL or href ends with, when it may name an item of a collection: one plain segment of
/// well-formed UTF-8 without control bytes, at most 255 bytes. Nothing for a collection's URL.
std::optional<std::string> ClientItemName(std::string_view url);

/// The decoded name of the item that an href of a report names, as ClientItemName gives it; blanks around the href
/// and slashes after it are left out.
std::optional<std::string> HrefItemName(std::string_view href);

/// The name, decoded, under which the item is served in its collection: the name that its client put it under; for
/// the RIM client, which keeps an item under its UID, that UID and ".ics" or ".vcf"; else its id.
std::string GetItemHrefName(const MESSAGECOMMANDPACK& command, const IndexItem& item, ObjectClass object_class);

/// The collection of the item that the request's URL names: its decoded path, without the item's name and without a
/// final "/".
std::string ItemCollectionPath(const MESSAGECOMMANDPACK& command);

/// The item's href below `collection`, a decoded path without its final "/". Percent-encoded.
std::string GetItemHref(std::string_view collection, const MESSAGECOMMANDPACK& command, const IndexItem& item,
                        ObjectClass object_class);

/// The same below a collection whose href was made once for a listing of many: HrefOf(collection + "/").
std::string GetItemHrefBelow(std::string_view collection_href, const MESSAGECOMMANDPACK& command, const IndexItem& item,
                             ObjectClass object_class);

/// Makes current the folder's item that `name` (decoded) names: the one put under that name, else the one with that
/// id, else the one whose UID it is with ".ics" (an event or task; also without the suffix, or as the id with
/// ".CAL" in its place) or ".vcf" (a contact or group that keeps no client's name). False when there is none.
bool SelectItemByHrefName(StoreFolder& folder, std::string_view name);

/// Keeps `name` in the current item's row, before its commit, as the name that its client put it under. Call it
/// for an item that the name did not select: a new one, or one found by its UID. Nothing is kept for the item's id.
void KeepClientName(StoreFolder& folder, std::string_view name);

/// Serves the current item under `name` from now on, before its commit: the name is kept, or, when it is the item's
/// id, the kept one is dropped.
void RenameItem(StoreFolder& folder, std::string_view name);

}  // namespace ombrelin
