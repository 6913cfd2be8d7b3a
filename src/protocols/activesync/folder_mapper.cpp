#include "protocols/activesync/folder_mapper.h"

#include <utility>

#include "foundation/files.h"
#include "foundation/strings.h"
#include "store/folders/flag_files.h"
#include "store/folders/folder_names.h"
#include "sync/folder_map.h"

namespace ombrelin {
namespace {

// The first that the class contains holds.
constexpr std::pair<std::string_view, std::string_view> kFoldersByClass[] = {
    {"SMS", "/Inbox"}, {"Inbox", "/Inbox"}, {"Contact", "/Contacts"}, {"Task", "/Tasks"}, {"Cal", "/Calendar"},
};

std::string_view GetFolderIdFromClass(std::string_view item_class) {
  for (const auto& [part, folder] : kFoldersByClass) {
    if (ContainsNoCase(item_class, part)) return folder;
  }
  return {};
}

bool CheckIfFolderExistsForCollection(const SyncFolder& folder) {
  if (FolderExists(folder.Directory)) return true;
  if (!folder.IsRoot()) TQ_MakePathDirty(GetParentFromPath(folder.Directory));
  return false;
}

}  // namespace

FolderMapper::FolderMapper(DeviceIdentity device) : device_(std::move(device)) {
  folders_.LoadFromSaveSet(device_, {});
}

std::optional<SyncFolder> FolderMapper::GetFolderIdFromCollectionId(std::string_view collection_id,
                                                                    CheckStore check) const {
  if (collection_id == kRootCollectionId) return LocateSyncFolder(device_, {});

  const FOLDERSYNCITEMTYPE* known = folders_.GetEntryByClientItemId(collection_id);
  std::optional<SyncFolder> folder = LocateSyncFolder(device_, known ? known->ID : collection_id);
  const bool must_exist = !known || check == CheckStore::Yes;
  if (folder && must_exist && !CheckIfFolderExistsForCollection(*folder)) return std::nullopt;
  return folder;
}

std::optional<SyncFolder> FolderMapper::GetFolderIdFromRequest(std::string_view collection_id,
                                                               std::string_view item_class, CheckStore check) const {
  std::optional<SyncFolder> folder =
      GetFolderIdFromCollectionId(collection_id.empty() ? GetFolderIdFromClass(item_class) : collection_id, check);
  if (folder && folder->IsRoot()) return std::nullopt;
  return folder;
}

std::string FolderMapper::GetCollectionIdFromServerFolderId(std::string_view folder_id) const {
  if (folder_id.empty()) return std::string(kRootCollectionId);
  for (const auto& [id, folder] : folders_.Items()) {
    if (RelativeFolderMatches(id, folder_id)) return folder.ClientID;
  }
  return std::string(folder_id);
}

std::optional<std::string> FolderMapper::FolderOfCollection(std::string_view collection_id) const {
  std::optional<SyncFolder> folder = GetFolderIdFromRequest(collection_id);
  if (!folder) return std::nullopt;
  return std::move(folder->FolderId);
}

}  // namespace ombrelin
