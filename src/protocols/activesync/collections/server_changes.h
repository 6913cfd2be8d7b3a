// The server's changes within one collection of a Sync: what the change lists hold, as far as the window goes.
#pragma once

#include <cstdint>
#include <vector>

#include "protocols/activesync/body_writer.h"

namespace ombrelin {

class CollectionSyncData;
struct CollectionRequest;

/// What all collections of one answer have returned so far.
struct SyncTotals {
  int ItemsReturned = 0;
  std::int64_t BytesReturned = 0;
  /// An item did not fit in the answer; no further one is written.
  bool LimitExceeded = false;
};

enum class ServerChangesResult { NoneVisited = 1, Written = 2, MoreAvailable = 3 };

/// Writes up to `window` changes from the collection's lists, and records each in its saved list. Items are read from
/// the collection's index, which is loaded.
ServerChangesResult Cmd_Sync_ProcessServerChanges(AS_Writer& server, CollectionSyncData& collection,
                                                  const CollectionRequest& request, int window, SyncTotals& totals);

struct SentCommand;

/// Writes the commands of an earlier answer again, each item as the store holds it now. A change of an item that is
/// gone is left out, as the device will hear of its deletion; an addition of one leaves the saved list too. Reads from
/// the collection's index, which is loaded, and its saved list, which is loaded too.
void Cmd_Sync_WriteCommandsAgain(AS_Writer& server, CollectionSyncData& collection, const CollectionRequest& request,
                                 const std::vector<SentCommand>& commands);

}  // namespace ombrelin
