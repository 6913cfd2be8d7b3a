// One collection of a Sync: its key, its view of the store, the device's commands and the server's changes, and its
// element of the answer.
#pragma once

#include "foundation/xml_document.h"
#include "protocols/activesync/collections/server_changes.h"
#include "protocols/activesync/collections/sync_answer.h"

namespace ombrelin {

class AS_HTTPResponse;
class CollectionSyncData;
class FolderMapper;

/// What the collections of one answer share.
struct CollectionContext {
  AS_HTTPResponse& Response;
  /// The request's "Sync" element, with the device's commands; null for a deferred answer.
  XmlNode Sync;
  const FolderMapper& Mapper;
  bool IsPartial = false;
  int GlobalWindowSize = 0;
  SyncTiming Timing = SyncTiming::Immediate;
  SyncTotals& Totals;
};

enum class CollectionResult {
  NoNews = 1,
  ChangesSent = 2,
  MoreAvailable = 3,
  Failed = 10,  ///< the collection's status is not 1
};

/// Appends the collection's element to `collections` where the device must see one, and fills in `collection`, which
/// is locked here. Nothing is recorded as the device's until `CollectionSyncData::Commit`.
CollectionResult Cmd_Sync_ProcessCollection(AS_Writer& collections, CollectionSyncData& collection,
                                            const CollectionContext& context);

}  // namespace ombrelin
