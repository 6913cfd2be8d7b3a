// A change that a device makes to the folder tree of its own mailbox.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "protocols/activesync/folder_mapper.h"
#include "protocols/activesync/folders/hierarchy.h"

namespace ombrelin {

/// Keeps the device's other folder commands out for as long as it lives. One change, then `Finish`.
class FolderEdit {
 public:
  explicit FolderEdit(DeviceCache& device);

  /// A folder that may take subfolders: the root or one of the mailbox's, but no share.
  std::optional<SyncFolder> FindParent(std::string_view collection_id) const;

  /// A folder that may be moved or deleted: not the root, a share or a well-known folder.
  std::optional<SyncFolder> FindUserFolder(std::string_view collection_id) const;

  /// The collection id of the folder, which may have been there already. Nothing for a name that no folder can have.
  std::optional<std::string> Create(const SyncFolder& parent, std::string_view display_name);

  /// The device goes on syncing the folder and its subfolders under the ids and keys that it has.
  [[nodiscard]] bool Move(const SyncFolder& folder, const SyncFolder& parent, std::string_view display_name);

  /// With all that is in it. False when anything is left.
  [[nodiscard]] bool Delete(const SyncFolder& folder);

  /// Records the change, and gives the key for the device's next FolderSync.
  std::string Finish();

 private:
  std::optional<SyncFolder> LocateChild(const SyncFolder& parent, std::string_view display_name) const;
  void MoveSyncState(const SyncFolder& from, const SyncFolder& to);

  DeviceCache& device_;
  const std::lock_guard<std::mutex> lock_;
  const FolderMapper mapper_;
  const std::string tree_key_before_;
  SYNC_Engine engine_;
};

}  // namespace ombrelin
