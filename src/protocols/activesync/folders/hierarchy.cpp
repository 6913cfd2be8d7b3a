#include "protocols/activesync/folders/hierarchy.h"

#include "platform/paths.h"
#include "protocols/activesync/device/device_cache.h"
#include "sync/syncable_folders.h"

namespace ombrelin {

std::string GetFolderTreeKey(const DeviceIdentity& device) {
  return SYNC_Engine::GetSyncKey(device.Postoffice, device.Mailbox, {}, SyncObject::FolderTree, EnsureFolderList::Yes);
}

bool FolderHierarchyHasChanged(DeviceCache& device) {
  return device.getLastReturnedFolderSyncKey() != GetFolderTreeKey(device.Identity());
}

// The key goes first. After a crash in between, the device's old key is refused and it starts over; the other way
// round it would be accepted, and the changes never listed again.
bool SaveFolderHierarchy(DeviceCache& device, SYNC_Engine& engine, std::string_view key) {
  const std::string old_key = device.getLastReturnedFolderSyncKey();
  device.setLastReturnedFolderSyncKey(key);
  if (device.SaveState() && engine.SaveCacheMap()) return true;
  device.setLastReturnedFolderSyncKey(old_key);
  return false;
}

ListedFolder DescribeFolder(SYNC_Engine& engine, const FOLDERSYNCITEMTYPE& folder) {
  const std::string_view parent = IsSharedFolderId(folder.ID) ? std::string_view() : GetParentFromPath(folder.ID);
  const FOLDERSYNCITEMTYPE* known_parent = engine.Saved.GetEntryByServerItemId(parent);
  return {.ClientId = folder.ClientID,
          .ParentId = known_parent ? known_parent->ClientID : engine.GetFolderClientId(parent.empty() ? "/" : parent),
          .Name = std::string(GetFileNameFromPath(folder.ID)),
          .Type = dwGetFolderTypeFromId(folder.ID)};
}

void RecordListedFolder(SYNC_Engine& engine, FOLDERSYNCITEMTYPE folder) {
  folder.State = SyncItemState::OnDevice;
  engine.Saved.Put(std::move(folder));
}

}  // namespace ombrelin
