// The device's own changes within one collection of a Sync: Add, Change, Delete and Fetch.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "foundation/xml_document.h"
#include "protocols/activesync/body_writer.h"
#include "store/index/item_kind.h"

namespace ombrelin {

class CollectionSyncData;
struct STOREINDEXTYPE;

/// Applies the commands, in order, to `index`, which is locked and loaded, and to the collection's saved list, and
/// writes an element for each command that is answered. True when one was. The caller saves the index.
bool Cmd_Sync_ProcessClientChanges(AS_Writer& responses, CollectionSyncData& collection, STOREINDEXTYPE& index,
                                   XmlNode commands);

/// The server id of each item that the commands add, by the device's own id: the one in `known`, else a new one. They
/// are recorded before any item is made, so that a device that sends its Adds again, whenever the process ended,
/// finds the items that they made and adds nothing twice.
std::map<std::string, std::string, std::less<>> PlanClientAdds(
    const std::map<std::string, std::string, std::less<>>& known, StoreKind folder_kind, XmlNode commands);

/// How many of "Read", "Categories" and "Flag" the element has.
int GetDiscreteUpdatePropCount(XmlNode properties);

}  // namespace ombrelin
