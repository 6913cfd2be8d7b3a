// The device's own changes within one collection of a Sync: Add, Change, Delete and Fetch.
#pragma once

#include "foundation/xml_document.h"
#include "protocols/activesync/body_writer.h"

namespace ombrelin {

class CollectionSyncData;
struct STOREINDEXTYPE;

/// Applies the commands, in order, to `index`, which is locked and loaded, and to the collection's saved list, and
/// writes an element for each command that is answered. True when one was. The caller saves the index.
bool Cmd_Sync_ProcessClientChanges(AS_Writer& responses, CollectionSyncData& collection, STOREINDEXTYPE& index,
                                   XmlNode commands);

/// How many of "Read", "Categories" and "Flag" the element has.
int GetDiscreteUpdatePropCount(XmlNode properties);

}  // namespace ombrelin
