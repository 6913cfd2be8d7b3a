#include "protocols/dav/httpmail/public_store_rights.h"

#include "protocols/dav/httpmail/httpmail_urls.h"
#include "store/folders/folder_access.h"

namespace ombrelin {
namespace {

bool NamesPublicStore(const MESSAGECOMMANDPACK& command) {
  const auto folder = GetRFPFromFolderRequest(command);
  const auto destination = GetDestinationFolder(command);
  return (folder && IsPublicStoreFolder(*folder)) || (destination && IsPublicStoreFolder(*destination));
}

}  // namespace

std::optional<std::string> GetPublicStoreRights(const MESSAGECOMMANDPACK& command) {
  return GetPostofficeFolderAccess(StoreArea::Public, command.Postoffice, command.Mailbox);
}

bool ApplyPublicStoreRights(MESSAGECOMMANDPACK& command) {
  if (!NamesPublicStore(command)) return true;
  std::optional<std::string> rights = GetPublicStoreRights(command);
  if (!rights) return false;
  if (!rights->starts_with('F')) command.Resource.AccessLevel = std::move(*rights);
  return true;
}

}  // namespace ombrelin
