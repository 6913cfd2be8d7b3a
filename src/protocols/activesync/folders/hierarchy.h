// A device's view of the folder tree: the folders that it was told of, and the key that it was last given for them.
#pragma once

#include <string>
#include <string_view>

#include "protocols/activesync/folders/folder_types.h"
#include "sync/sync_engine.h"

namespace ombrelin {

class DeviceCache;

/// Of the four folder commands.
enum class FolderStatus {
  Success = 1,
  ServerError = 6,
  InvalidSyncKey = 9,
  NotCreated = 10,
  NotChanged = 11,
};

/// The change stamp of the mailbox's folder tree, which is rebuilt first when it is flagged.
std::string GetFolderTreeKey(const DeviceIdentity& device);

/// Whether the device has yet to be told of a change to the tree.
bool FolderHierarchyHasChanged(DeviceCache& device);

/// Sets the device's key and writes the engine's saved list. False, with the old key back, when either failed.
[[nodiscard]] bool SaveFolderHierarchy(DeviceCache& device, SYNC_Engine& engine, std::string_view key);

/// An addition of the engine's, named and typed by its path alone. Its parent must be in the saved list by now.
ListedFolder DescribeFolder(SYNC_Engine& engine, const FOLDERSYNCITEMTYPE& folder);

/// Notes in the engine's saved list that the device has the folder.
void RecordListedFolder(SYNC_Engine& engine, FOLDERSYNCITEMTYPE folder);

}  // namespace ombrelin
