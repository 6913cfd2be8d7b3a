#include "protocols/dav/files/file_items.h"

#include "foundation/files.h"
#include "foundation/item_ids.h"
#include "foundation/strings.h"
#include "platform/paths.h"
#include "protocols/dav/files/client_file_path.h"
#include "protocols/dav/files/stored_file.h"
#include "store/folders/flag_files.h"
#include "store/index/direct_operations.h"
#include "store/items/store_provider.h"

namespace ombrelin {

std::unique_ptr<StoreFolder> OpenFileFolder(std::string_view postoffice, std::string_view mailbox,
                                            std::string_view folder) {
  const auto directory = GetPhysicalPathFromRelativeFolderPath(postoffice, mailbox, folder);
  if (!directory || !FolderExists(*directory)) return nullptr;
  return StoreFolder_Open(postoffice, mailbox, folder, StoreKind::FileArea);
}

bool SelectItemByClientFileName(StoreFolder& folder, std::string_view name) {
  return folder.SelectItemByField("SUBJECT", name) || folder.SelectItemByField("SUBJECT", StringToQP_UTF(name)) ||
         folder.SelectItemByField("SUBJECT", Concat("=?UTF-8?Q?", name, "?="));
}

std::string GetItemIDFromRequest(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                 std::string_view client_name, DefaultToName fallback) {
  const std::string none = fallback == DefaultToName::Yes ? std::string(client_name) : std::string();
  const auto open = OpenFileFolder(postoffice, mailbox, folder);
  if (!open || !SelectItemByClientFileName(*open, client_name)) return none;
  return open->CurrentItem().Id();
}

bool IndexFileItem(std::string_view postoffice, std::string_view mailbox, std::string_view folder, std::string_view id,
                   bool has_row) {
  return has_row ? Direct_StoreIndex_UpdateItemEx(postoffice, mailbox, folder, id, {})
                 : Direct_StoreIndex_InsertItem(postoffice, mailbox, folder, id);
}

std::optional<std::string> GetClientFolder(std::string_view postoffice, std::string_view mailbox,
                                           std::string_view client_path) {
  std::string folder = GetRelativeFolderPathFromClientPath(client_path, TrailingSlashes::Remove, postoffice, mailbox);
  for (const std::string_view name : SplitDelimitedString(folder, '/')) {
    if (name != "$FILEROOT" && !IsClientFolderName(name)) return std::nullopt;
  }
  return folder;
}

ServerResourceType GetServerResourceTypeByClientURL(std::string_view postoffice, std::string_view mailbox,
                                                    const ClientFilePath& path) {
  const auto folder = GetClientFolder(postoffice, mailbox, path.Path);
  const auto directory = folder ? GetPhysicalPathFromRelativeFolderPath(postoffice, mailbox, *folder) : std::nullopt;
  if (directory && FolderExists(*directory)) return ServerResourceType::Folder;
  if (path.Name.empty()) return ServerResourceType::None;
  const auto parent = GetClientFolder(postoffice, mailbox, path.Parent);
  if (!parent || GetItemIDFromRequest(postoffice, mailbox, *parent, path.Name).empty()) return ServerResourceType::None;
  return ServerResourceType::File;
}

bool AdvertisePathFolderListChange(std::string_view path) {
  const std::string_view parent = GetParentFromPath(RemoveTrailingSlashes(path));
  if (!FolderExists(parent)) return false;
  TQ_MakePathDirty(parent);
  return true;
}

}  // namespace ombrelin
