// One collection of one Sync answer: what was decided for it, and what is recorded once the device has the answer.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocols/activesync/collections/sync_answer.h"
#include "protocols/activesync/device/sync_collection.h"
#include "sync/syncable_folders.h"

namespace ombrelin {

class AS_HTTPResponse;
class DeviceCache;
struct CollectionWork;

/// What the device's commands did, for the notices that other services get.
struct ServerChanges {
  /// Server ids, each followed by CR LF.
  std::string Added;
  std::set<std::string> Deleted;
  /// For each flag change that the mail writer named, the server ids, each followed by CR LF.
  std::map<std::string, std::string> FlagChanges;
};

/// Holds the collection's `WorkLock` from `Lock` until it is destroyed. One thread at a time.
class CollectionSyncData {
 public:
  CollectionSyncData(AS_HTTPResponse& response, std::string collection_id, std::shared_ptr<SyncCollection> state);
  ~CollectionSyncData();

  /// Takes the collection's lock and its work, made when it has none.
  void Lock();

  const std::string CollectionId;
  AS_HTTPResponse& Response;
  const std::shared_ptr<SyncCollection> State;
  /// Valid while locked.
  std::shared_ptr<CollectionWork> Work;

  /// The folder that the collection stands for; nothing when it is missing.
  std::optional<SyncFolder> Folder;
  /// The last change key becomes `StoreSyncKey`: the device has been sent every change up to it.
  bool UpdateLastChangeSyncKey = false;
  ServerChanges Changes;
  std::string StoreSyncKey;
  SyncStatus Status = SyncStatus::Success;
  bool Reported = false;
  bool SaveLastReturned = false;
  std::string NewSyncKey;
  bool SavePrevious = false;
  PreviousAnswer Previous;
  /// The items of the server's commands of this answer, in their order.
  std::vector<SentCommand> Sent;
  /// The answer took items out of the change lists, or put them into the saved list.
  bool ConsumedChanges = false;

  /// Records the answer as the device's: keys, saved list and notices. Called once it is on its way, or delivered.
  /// With `WhenDelivered`, the last change key waits for `CommitLastChange`.
  void Commit(LastChange last_change = LastChange::WithCommit);

  /// Moves the last change key, for an answer that the device has been given. The caller saves the state.
  void CommitLastChange();

 private:
  void SaveAnswer();
  void SendNotices() const;

  std::unique_lock<std::recursive_mutex> lock_;
  bool committed_ = false;
};

/// Lets go of the saved lists and indexes that the device's collections keep between Syncs, except where a Sync is at
/// work on one or has lists to go on with, and of the commands of their last answers: for a device that is about to
/// wait.
void ReleaseIdleCollectionWork(DeviceCache& device);

}  // namespace ombrelin
