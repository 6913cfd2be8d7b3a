// From the collection ids that a device sends to folders of the store, and back. Every command finds its folders here,
// so that no id can lead anywhere the user may not go.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocols/activesync/device/collection_resolver.h"
#include "sync/folder_item_list.h"
#include "sync/syncable_folders.h"

namespace ombrelin {

/// Whether a folder that the device was told of must still exist. Any other always must.
enum class CheckStore { No, Yes };

/// Knows the device's folders as they were when it was made. One thread at a time.
class FolderMapper : public CollectionResolver {
 public:
  explicit FolderMapper(DeviceIdentity device);

  /// The folder of a collection id, a relative path or a shared-folder id. "0" and "" give the root, and an id may give
  /// a share: a command that changes folders refuses both. Nothing for an id that is unknown or that `LocateSyncFolder`
  /// refuses. A folder that is found missing has its parent flagged as changed.
  std::optional<SyncFolder> GetFolderIdFromCollectionId(std::string_view collection_id,
                                                        CheckStore check = CheckStore::No) const;

  /// The folder whose items a request means: that of the collection id or, without one, of the class. Never the root.
  std::optional<SyncFolder> GetFolderIdFromRequest(std::string_view collection_id, std::string_view item_class = {},
                                                   CheckStore check = CheckStore::No) const;

  /// What the device calls a folder: "0" for an empty path, and the path itself when it was never told of the folder.
  std::string GetCollectionIdFromServerFolderId(std::string_view folder_id) const;

  std::optional<std::string> FolderOfCollection(std::string_view collection_id) const override;

 private:
  DeviceIdentity device_;
  FOLDERITEMLISTTYPE folders_;
};

}  // namespace ombrelin
