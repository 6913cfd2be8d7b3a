#include "protocols/activesync/commands/folder_items.h"

#include "platform/paths.h"
#include "protocols/activesync/server_ids.h"
#include "store/folders/folder_names.h"

namespace ombrelin {

StoreKind GetFolderItemKind(const SyncFolder& folder) {
  if (RelativeFolderMatches(folder.Folder, "Notes")) return StoreKind::Notes;
  return GetFolderTypeFromRelativePath(folder.Postoffice, folder.Mailbox, folder.Folder);
}

std::optional<std::string> GetFolderItemPath(const SyncFolder& folder, std::string_view server_id) {
  const std::optional<std::string> id = ItemId_Filter_Recv(server_id);
  if (!id) return std::nullopt;
  return JoinPath(folder.Directory, *id);
}

}  // namespace ombrelin
