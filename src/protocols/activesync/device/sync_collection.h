// What the server remembers of one collection of one device. Any thread may call: each call takes the device's lock.
// A call throws `ComError` when the collection's state document is damaged. Changes reach the disk when the request
// ends, or with `DeviceCache::SaveState`.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocols/activesync/body_writer.h"
#include "protocols/activesync/device/stateful_cache.h"
#include "protocols/activesync/device/sync_request.h"

namespace ombrelin {

/// What Sync keeps of a collection from one window to the next: its sync engine and its folder index.
struct CollectionWork;

enum class SyncState {
  None = 0,
  Normal = 1,
  MoreAvailable = 2,  ///< Never saved, as the change lists that it stands for are in memory only.
};

/// One server command of an answer, as far as it takes to write it again from the store.
struct SentCommand {
  std::string Element;   ///< "Add", "Change", "Delete" or "SoftDelete"
  std::string Id;        ///< the store's id of the item
  std::string ServerId;  ///< as the device was sent it
  std::string Class{};
};

/// What is needed to answer a repeated request again, also after a restart or through another host. The disk keeps
/// the commands' items, not their data, which the store gives again.
struct PreviousAnswer {
  std::string PreviousReturnedSyncKey;
  /// The server's commands as they were sent; null when there were none, or when only `Sent` is known of them.
  std::shared_ptr<const AS_Writer> PreviousReturnedChanges;
  int PreviousServerChangesResult = 0;
  /// The items of the commands; null when there was no answer.
  std::shared_ptr<const std::vector<SentCommand>> Sent;

  bool Exists() const { return PreviousReturnedChanges || Sent; }
};

class SyncCollection : public StatefulCache {
 public:
  SyncCollection(DeviceIdentity identity, DeviceMutex mutex, std::string collection_id);

  const std::string& getCollectionId() const { return collection_id_; }

  /// The sync key, window and options that the device last asked for.
  CollectionRequest Request();

  /// The key that the device was last given.
  std::string getLastReturnedSyncKey();
  void setLastReturnedSyncKey(std::string_view key);

  /// The store's change stamp that the device is up to date with; without one, the last returned key.
  std::string getLastChangeSyncKey();
  void setLastChangeSyncKey(std::string_view key);

  /// The key that the device last sent.
  std::string getLastClientSyncKey();
  void setLastClientSyncKey(std::string_view key);

  SyncState getSyncState();
  void setSyncState(SyncState state);

  PreviousAnswer getPreviousAnswer();
  /// Also keeps the last change key as it is now, for `LoadState` to go back to.
  void setPreviousAnswer(PreviousAnswer answer);
  /// Lets go of the answer's commands as they were sent, for a device that goes to wait: should it ask again with the
  /// same key, its items are written again from the store, as after a restart. Takes the device's lock alone.
  void ReleasePreviousAnswer();

  /// The key of the answer that last changed the device's saved list, which the save set carries too. An answer is
  /// recorded here first and then in the save set; a save set without the key lacks that answer, which the device
  /// cannot have had, and the collection goes back to the key before it.
  std::string getSavedListSyncKey();
  void setSavedListSyncKey(std::string_view key);

  /// Writes the document now, when it has changed. False when it could not be written.
  bool SaveState();

  /// Changes whenever the state in memory gives way to the disk's, so that what was built on it goes too.
  std::uint64_t getStateGeneration();

  /// The items that the device's last request to add any, sent under `key`, added: the server id by the device's own
  /// id. A device that sends that request again after a lost answer finds them here, across a restart too. Empty for
  /// another key, and after a fresh start.
  std::map<std::string, std::string, std::less<>> getClientAdds(std::string_view key);
  void setClientAdds(std::string_view key, const std::map<std::string, std::string, std::less<>>& adds);

  /// Held while a request works on the collection. Take it before any call here, never from inside one.
  std::recursive_mutex WorkLock;
  /// Null until Sync has made it. Only with `WorkLock`.
  std::shared_ptr<CollectionWork> Work;

 private:
  friend class DeviceCache;

  void ApplyRequest(XmlNode collection);
  void StoreRequest(XmlNode collection);
  bool WasSyncedWithin(std::int64_t seconds) const;
  bool MayChange(std::string_view accessor) const;
  PreviousAnswer ReadPreviousAnswer() const;
  void TakeBackUnsavedAnswer();

  void LoadState() override;
  void resetMemoryState() override;

  const std::string collection_id_;
  /// The save set that lies beside the document.
  std::optional<std::string> save_set_path_;
  bool remembered_ = false;
  CollectionRequest request_;
  bool more_available_ = false;
  PreviousAnswer previous_answer_;
  bool previous_answer_read_ = false;
  std::int64_t last_sync_time_ = 0;
  bool backup_due_ = false;
};

}  // namespace ombrelin
