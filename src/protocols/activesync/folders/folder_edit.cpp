#include "protocols/activesync/folders/folder_edit.h"

#include "foundation/files.h"
#include "foundation/folder_name_coding.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "protocols/activesync/device/device_cache.h"
#include "store/folders/folder_directories.h"
#include "store/folders/folder_tree.h"
#include "store/folders/store_path.h"

namespace ombrelin {
namespace {

FolderLevel LevelOfParent(const SyncFolder& folder) {
  return GetParentFromPath(folder.Folder).empty() ? FolderLevel::MailboxRoot : FolderLevel::Subfolder;
}

// This is what moves the tree's stamp, and so wakes the other devices.
void RebuildParentIndex(const SyncFolder& folder) {
  StoreFolder_CreateFolderIndex(GetParentFromPath(folder.Directory), LevelOfParent(folder));
}

// The path as FolderSync will list it: the name may have been taken already, or be well known, in another case.
std::string ListedPath(const SyncFolder& folder) {
  const std::string_view name = GetFileNameFromPath(folder.Folder);
  for (const std::string& listed : LoadFolderIndex(GetParentFromPath(folder.Directory))) {
    if (EqualsNoCase(listed, name)) return Concat(GetParentFromPath(folder.Folder), "/", listed);
  }
  return folder.Folder;
}

}  // namespace

FolderEdit::FolderEdit(DeviceCache& device)
    : device_(device),
      lock_(device.FolderLock),
      mapper_(device.Identity()),
      tree_key_before_(GetFolderTreeKey(device.Identity())) {
  engine_.LoadFolderTree(device.Identity(), SyncLoadMode::SavedOnly);
}

std::optional<SyncFolder> FolderEdit::FindParent(std::string_view collection_id) const {
  std::optional<SyncFolder> folder = mapper_.GetFolderIdFromCollectionId(collection_id);
  if (folder && folder->IsShared()) return std::nullopt;
  return folder;
}

std::optional<SyncFolder> FolderEdit::FindUserFolder(std::string_view collection_id) const {
  std::optional<SyncFolder> folder = FindParent(collection_id);
  if (!folder || folder->IsRoot()) return std::nullopt;
  if (IsSpecialFolder(folder->Folder) || GetFolderDirectClientId(folder->Folder)) return std::nullopt;
  return folder;
}

std::optional<SyncFolder> FolderEdit::LocateChild(const SyncFolder& parent, std::string_view display_name) const {
  const std::string name = EncodeUTF8To7Bit(display_name);
  if (!IsValidStoreName(name)) return std::nullopt;
  return LocateSyncFolder(device_.Identity(), Concat(parent.Folder, "/", name));
}

std::optional<std::string> FolderEdit::Create(const SyncFolder& parent, std::string_view display_name) {
  const std::optional<SyncFolder> folder = LocateChild(parent, display_name);
  if (!folder || TQ_CreateDirectory_Ex(folder->Directory) == DirectoryCreation::Failed) return std::nullopt;
  RebuildParentIndex(*folder);

  const std::string path = ListedPath(*folder);
  const std::string collection_id = engine_.GetFolderClientId(path);
  RecordListedFolder(engine_, {.ID = path, .ClientID = collection_id});
  return collection_id;
}

bool FolderEdit::Move(const SyncFolder& folder, const SyncFolder& parent, std::string_view display_name) {
  const std::optional<SyncFolder> target = LocateChild(parent, display_name);
  if (!target) return false;
  if (target->Folder == folder.Folder) return FolderExists(folder.Directory);
  // The device has yet to hear that the folder of that name is gone, and never would.
  if (engine_.Saved.ServerItemIdExists(target->Folder)) return false;
  if (!TQ_MoveDirectory(folder.Directory, target->Directory)) return false;
  RebuildParentIndex(folder);
  RebuildParentIndex(*target);

  if (engine_.Saved.UpdateParent(mapper_.GetCollectionIdFromServerFolderId(folder.Folder),
                                 mapper_.GetCollectionIdFromServerFolderId(parent.Folder),
                                 GetFileNameFromPath(ListedPath(*target)))) {
    MoveSyncState(folder, *target);
  }
  return true;
}

// Keys and save sets are kept by path. Where they cannot follow, the device is made to sync the folder afresh.
void FolderEdit::MoveSyncState(const SyncFolder& from, const SyncFolder& to) {
  const auto old_directory = GetDeviceStateDirectory(device_.Identity(), from.FolderId);
  const auto new_directory = GetDeviceStateDirectory(device_.Identity(), to.FolderId);
  if (!old_directory || !new_directory || EqualsNoCase(*old_directory, *new_directory)) return;
  device_.SaveState();
  // Left by an earlier folder of that name.
  if (FolderExists(*new_directory)) RemoveRecursively(*new_directory);
  if (!FolderExists(*old_directory)) return;
  CreateDirectories(GetParentFromPath(*new_directory));
  if (!MoveFile(*old_directory, *new_directory)) RemoveRecursively(*old_directory);
}

bool FolderEdit::Delete(const SyncFolder& folder) {
  if (FolderExists(folder.Directory) && !TQ_RemoveDirectory(folder.Directory)) return false;
  RebuildParentIndex(folder);
  engine_.Saved.Remove(folder.FolderId);
  return true;
}

std::string FolderEdit::Finish() {
  const std::string old_key = device_.getLastReturnedFolderSyncKey();
  std::string key = GetFolderTreeKey(device_.Identity());
  // A device that has yet to hear of somebody else's change stays behind the tree, so that its Ping still tells it.
  if (!IsEmptySyncKey(old_key) && old_key != tree_key_before_)
    key = key == tree_key_before_ ? old_key : tree_key_before_;
  // The store has changed either way. With a key that was not recorded, the device's next FolderSync starts over.
  static_cast<void>(SaveFolderHierarchy(device_, engine_, key));
  return key;
}

}  // namespace ombrelin
