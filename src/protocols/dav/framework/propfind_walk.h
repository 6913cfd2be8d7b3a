// What a PROPFIND of the calendar, contact and principal URLs lists.
#pragma once

#include "protocols/dav/properties/multistatus.h"

namespace ombrelin {

/// Reports the entries that the request's URI and depth name: the collections below a root or home-set, the URI
/// itself, and the items of a collection or the one item that the URI names. False when the URI names an item that
/// is not there.
bool WalkPropfind(Multistatus& answer);

/// Whether that walk, given a depth, reports collections, whose own entries it leaves out at any depth.
bool WalkListsCollections(Multistatus& answer);

}  // namespace ombrelin
