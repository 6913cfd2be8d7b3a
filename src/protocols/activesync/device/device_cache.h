// What the server remembers of one device of one mailbox. Any thread may call: each call takes the device's own lock,
// so devices never wait for each other. A call that needs a state document throws `ComError` when that is damaged.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocols/activesync/device/collection_resolver.h"
#include "protocols/activesync/device/sync_collection.h"
#include "protocols/activesync/push/folder_monitor.h"

namespace ombrelin {

/// Where a collection's state document and save set lie; nothing for a collection that has no folder of its own.
struct CollectionPaths {
  std::optional<std::string> Document;
  std::optional<std::string> SaveSet;
};

/// Whether an administrator's order to wipe the device goes with the rest of its state.
enum class RemoteWipeMark { Keep, Delete };

class DeviceCache : public StatefulCache {
 public:
  explicit DeviceCache(DeviceIdentity identity);

  // Sync.

  /// Merges a "Sync" element into the remembered request and collections, and gives the result. Nothing when the
  /// request is partial and leaves no collection.
  std::optional<SyncRequest> ApplySyncRequest(XmlNode sync, const CollectionResolver& resolver);

  /// The remembered request with its wait time; one without collections when there is none.
  SyncRequest GetSyncRequest();

  /// The remembered collection. One that no Sync has named since the device came into memory has its stored keys and a
  /// default request, and refuses to be changed.
  std::shared_ptr<SyncCollection> GetCollection(std::string_view collection_id, const CollectionResolver& resolver);

  /// That of `SyncCollection`, also for a collection that is not remembered, as a Ping may come before any Sync.
  std::string getLastChangeSyncKey(std::string_view collection_id, const CollectionResolver& resolver);

  /// Whether one of the collections, past its first full sync, was synced within the recent-request window.
  bool RecentSyncRequest(std::span<const std::string> collection_ids);
  void RecordSyncRequest(std::span<const std::string> collection_ids);

  // Other commands.

  /// Takes the first "Options" element below `context`, if there is one, as the device's own options.
  void ApplyOptions(XmlNode context);

  /// The device's own options or, with an id, those of a collection (the defaults for an unknown one).
  DeviceOptions GetDeviceOptions(std::string_view collection_id = {});

  /// Held while a command works on the device's list of folders. Take it before any call here, never from inside one.
  std::mutex FolderLock;

  std::string getLastReturnedFolderSyncKey();
  void setLastReturnedFolderSyncKey(std::string_view key);

  /// Calls `visit` with each remembered collection, under the device's lock.
  void ForEachCollection(const std::function<void(SyncCollection&)>& visit);

  /// The folders of the last Ping, in memory only.
  std::vector<FolderMonitor> getCachedPingFolders();
  void setChangedPingFolders(std::vector<FolderMonitor> folders);

  // The disk.

  /// Writes each state document that has changed. It is called at the end of every request. False when one could not
  /// be written, which goes to the event log.
  bool SaveState();

  /// Deletes the device's directory with its save sets, and forgets what it held. False when something remains.
  bool DeleteEntireCache(RemoteWipeMark mark = RemoteWipeMark::Keep);

  /// Gives the device's remote-wipe mark a new text, at once. False when there is no mark, or no readable document.
  bool UpdateRemoteWipeMark(const std::function<std::string(std::string)>& new_text);

 private:
  friend class DeviceConnection;
  friend class DeviceCacheManager;

  void LoadState() override;
  void resetMemoryState() override;

  CollectionPaths CollectionDocumentPath(std::string_view collection_id, const CollectionResolver& resolver) const;
  static void PlaceCollection(SyncCollection& collection, CollectionPaths paths);
  std::shared_ptr<SyncCollection> FindCollection(std::string_view collection_id) const;
  std::shared_ptr<SyncCollection> LocateCollection(std::string_view collection_id, const CollectionResolver& resolver);
  SyncCollection& LoadSyncCollection(const std::string& collection_id);

  SyncRequest request_;
  std::map<std::string, std::shared_ptr<SyncCollection>, std::less<>> collections_;
  DeviceOptions options_;
  std::vector<FolderMonitor> ping_folders_;
  std::atomic<int> connection_count_ = 0;
  /// On the monotonic clock.
  std::atomic<std::int64_t> last_used_ = 0;
};

/// Counts a request as one of its device's while it runs, and saves the device's state when it ends.
class DeviceConnection {
 public:
  explicit DeviceConnection(DeviceCache& device);
  DeviceConnection(const DeviceConnection&) = delete;
  DeviceConnection& operator=(const DeviceConnection&) = delete;
  ~DeviceConnection();

  /// False when the device already had as many requests running as it may.
  bool IsAllowed() const { return allowed_; }

 private:
  DeviceCache& device_;
  bool allowed_;
};

}  // namespace ombrelin
