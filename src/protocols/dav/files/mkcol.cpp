// MKCOL: a folder of the file area is a directory.
#include "foundation/files.h"
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "platform/paths.h"
#include "protocols/dav/files/file_area_methods.h"
#include "protocols/dav/files/file_area_target.h"
#include "protocols/dav/files/file_items.h"
#include "store/folders/folder_directories.h"
#include "store/index/files/clean_folders.h"

namespace ombrelin {
namespace {

// The status of the making. A folder whose parent is not there is the client's conflict: its parents are not made
// for it.
std::string_view CreateFolder(const MESSAGECOMMANDPACK& command) {
  const auto target = GetFileAreaTarget(command, command.RequestURI);
  const auto folder = target ? target->Folder() : std::nullopt;
  const auto directory = folder ? target->Directory(*folder) : std::nullopt;
  if (!directory) return kHttpBadRequest;
  // A folder beside a file of the same name would hide the file from every listing.
  if (GetServerResourceTypeByClientURL(target->Postoffice, target->Mailbox, target->Path) == ServerResourceType::File) {
    return kHttpBadRequest;
  }
  const std::string_view parent = GetParentFromPath(*directory);
  OwnFolderChanges changes(parent, StoreKind::FileArea);
  if (TQ_CreateDirectory_Ex(*directory) == DirectoryCreation::Failed) {
    return FolderExists(parent) ? kHttpBadRequest : kHttpConflict;
  }
  changes.Finish();
  return kHttpCreated;
}

}  // namespace

HandlerReply DAV_MsgMKCOL(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  AddToActivityLogFile(command);
  const HttpResponse response = DavResponse(command, CreateFolder(command));
  W3CLogTransaction(command);
  return response;
}

}  // namespace ombrelin
