// Which folders a device may reach: those inside its own mailbox, and those shared with its user in full.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sync/state_paths.h"

namespace ombrelin {

/// A shared-folder id, "SF:postoffice/mailbox/folder", taken apart.
struct RelativePathType {
  std::string Type;
  std::string Postoffice;
  std::string Mailbox;
  std::string Folder;

  /// Nothing unless the id has all four. They are not checked: `LocateSyncFolder` does that.
  static std::optional<RelativePathType> CrackPath(std::string_view id);
};

inline bool IsSharedFolderId(std::string_view id) { return id.starts_with("SF:"); }

/// A folder that a device may reach.
struct SyncFolder {
  /// What names it in the device's state, as in `SYNC_Engine::LoadFolder`: `Folder`, or the shared-folder id.
  std::string FolderId;

  // What the store is opened with. For a share, the mailbox is the owner's.
  std::string Postoffice;
  std::string Mailbox;
  std::string Folder;  ///< Such as "/Inbox" or "/Projects/2024"; empty for the root.

  std::string Directory;

  bool IsRoot() const { return Folder.empty(); }
  bool IsShared() const { return IsSharedFolderId(FolderId); }
};

/// Where a relative path, with either separator, or a shared-folder id leads, whether or not the folder exists. Nothing
/// for a path that leaves the mailbox (the public folders, the file area and the shared contacts do), and for a share
/// unless shares are reported and the user has full rights to it now.
std::optional<SyncFolder> LocateSyncFolder(const DeviceIdentity& device, std::string_view folder_id);

}  // namespace ombrelin
