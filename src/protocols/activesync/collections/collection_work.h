// What Sync keeps of a collection between two requests of its device: the change lists that are still to be sent,
// the saved list that they were computed against, and the folder's index that the items are read from.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "store/index/store_index.h"
#include "sync/sync_engine.h"

namespace ombrelin {

struct CollectionWork {
  SYNC_Engine Engine;
  STOREINDEXTYPE Index;
  /// The store's change stamp that the change lists were computed from; empty while there are none to go on with.
  std::string ListsStamp;
  /// The device's own ids of the items that it added, with the server ids that they were given. A repeated Add is
  /// recognised by them.
  std::map<std::string, std::string, std::less<>> AddedByClientId;
  /// `Engine.Saved` differs from the save set on the disk.
  bool SavedListChanged = false;

  bool HasLists() const { return !ListsStamp.empty(); }

  /// Forgets all but what is on the disk.
  void Reset() {
    Engine.Clear();
    StoreIndex_Release(Index);
    ListsStamp.clear();
    AddedByClientId.clear();
    SavedListChanged = false;
  }
};

}  // namespace ombrelin
