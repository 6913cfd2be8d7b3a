// The folders that one waiting Ping or Sync watches.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocols/activesync/device/collection_resolver.h"
#include "protocols/activesync/push/folder_monitor.h"

namespace ombrelin {

class DeviceCache;

/// In the order in which they were added. No collection is in it twice.
struct FolderMonitorList {
  std::vector<FolderMonitor> Entries;

  /// Watches a collection from its last change key. False, with nothing added, while it is in its first full sync.
  bool AddFolder(FolderMonitor folder, DeviceCache& device, const CollectionResolver& resolver);

  /// Adds each of the collections that names a folder.
  void SetFolders(std::span<const std::string> collection_ids, DeviceCache& device, const CollectionResolver& resolver);

  /// Reads each collection's folder and last change key again, and drops those that no longer name a folder.
  void UpdateFolderLastChangeValues(DeviceCache& device, const CollectionResolver& resolver);

  /// Null when the folder is not watched.
  const FolderMonitor* FindFolderByFolderId(std::string_view folder_id) const;
};

}  // namespace ombrelin
