#include "protocols/activesync/push/folder_monitor_list.h"

#include <algorithm>

#include "platform/ascii.h"
#include "protocols/activesync/device/device_cache.h"

namespace ombrelin {

bool FolderMonitorList::AddFolder(FolderMonitor folder, DeviceCache& device, const CollectionResolver& resolver) {
  folder.LastChangeSyncKey = device.getLastChangeSyncKey(folder.ClientId, resolver);
  if (folder.LastChangeSyncKey == kFullContentSyncKey || folder.LastChangeSyncKey == kResumeSyncKey) return false;
  const auto known = std::ranges::find(Entries, folder.ClientId, &FolderMonitor::ClientId);
  if (known == Entries.end()) {
    Entries.push_back(std::move(folder));
  } else {
    *known = std::move(folder);
  }
  return true;
}

void FolderMonitorList::SetFolders(std::span<const std::string> collection_ids, DeviceCache& device,
                                   const CollectionResolver& resolver) {
  for (const std::string& id : collection_ids) {
    if (const auto folder = resolver.FolderOfCollection(id)) {
      AddFolder({.FolderId = *folder, .ClientId = id}, device, resolver);
    }
  }
}

void FolderMonitorList::UpdateFolderLastChangeValues(DeviceCache& device, const CollectionResolver& resolver) {
  for (const FolderMonitor& old : std::exchange(Entries, {})) {
    if (const auto folder = resolver.FolderOfCollection(old.ClientId)) {
      Entries.push_back({*folder, old.ClientId, device.getLastChangeSyncKey(old.ClientId, resolver)});
    }
  }
}

const FolderMonitor* FolderMonitorList::FindFolderByFolderId(std::string_view folder_id) const {
  const auto found = std::ranges::find_if(
      Entries, [&](const FolderMonitor& entry) { return EqualsNoCase(entry.FolderId, folder_id); });
  return found == Entries.end() ? nullptr : &*found;
}

}  // namespace ombrelin
