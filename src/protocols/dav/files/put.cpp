// PUT of a file: the new version is written beside the old one and renamed over it, so that a failed upload leaves
// the file as it was.
#include "foundation/debug_log.h"
#include "foundation/item_ids.h"
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "http/plain_answers.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "protocols/dav/files/file_area_methods.h"
#include "protocols/dav/files/file_area_target.h"
#include "protocols/dav/files/file_items.h"
#include "protocols/dav/files/stored_file.h"
#include "store/folders/change_stamp.h"
#include "store/index/files/clean_folders.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

constexpr std::string_view kHttpConflict = "HTTP/1.1 409 Conflict\r\n";

HttpResponse StoreUpload(MESSAGECOMMANDPACK& command) {
  const auto target = GetFileAreaTarget(command, command.RequestURI);
  if (!target) return TQ_HTTP_Response(&command, kHttpForbidden);
  const auto folder = target->ParentFolder();
  const auto directory = folder ? target->Directory(*folder) : std::nullopt;
  if (!directory || target->Path.Name.empty()) return TQ_HTTP_Response(&command, kHttpConflict);
  if (GetServerResourceTypeByClientURL(target->Postoffice, target->Mailbox, target->Path) ==
      ServerResourceType::Folder) {
    return TQ_HTTP_Response(&command, kHttpConflict);
  }
  command.ItemData.Folder = *folder;

  const auto open = OpenFileFolder(target->Postoffice, target->Mailbox, *folder);
  if (!open) return TQ_HTTP_Response(&command, kHttpConflict);
  // Two uploads of one new name must not make two items of it.
  const StoreIndexLock lock(*open);
  OwnFolderChanges changes(open->Location().FolderPath, StoreKind::FileArea);
  const bool replaces = SelectItemByClientFileName(*open, target->Path.Name);
  std::string id;
  if (replaces) {
    id = open->CurrentItem().Id();
    DebugLog("TQ-IXXXX: [%lld] Replacing existing item : %s with client id: %s\r\n",
             static_cast<long long>(command.ConnectionId), id, target->Path.Name);
  } else {
    id = GetMessageID();
  }
  command.ItemData.ItemId = id;

  const std::string path = JoinPath(*directory, id);
  const FileStatus written =
      WriteStoredFile(path, target->Path.Name, command.Body, {.Modified = NextPackedFileChangeStamp(path)});
  if (!written) {
    DebugLog("TQ-EXXXX: [%lld] Could not store %s in %s: %s\r\n", static_cast<long long>(command.ConnectionId),
             target->Path.Name, *folder, DescribeFileError(written.Error()));
    return TQ_HTTP_Response(&command, kHttpInternalError);
  }
  // Indexed here, so that the folder need not be rescanned for it; where that fails, the next open rescans.
  if (IndexFileItem(target->Postoffice, target->Mailbox, *folder, id, replaces)) changes.Finish();
  return TQ_HTTP_Response(&command, kHttpCreated);
}

}  // namespace

HandlerReply DAV_MsgPUT(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  AddToActivityLogFile(command);
  const HttpResponse response = StoreUpload(command);
  W3CLogTransaction(command);
  return response;
}

}  // namespace ombrelin
